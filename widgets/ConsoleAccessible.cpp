#include "widgets/ConsoleAccessible.h"

#include "widgets/ConsoleView.h"
#include "widgets/FeedText.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>
#include <utility>

namespace widgets {

using core::GridRow;
using core::LogPosition;

namespace {

// A stretch of text by offsets, start before end.
struct Item {
    int start = 0;
    int end = 0;
};

} // namespace

class ConsoleAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit ConsoleAccessible(ConsoleView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Each interface is a base of its own at its own address within the object, so the cast to
        // that base must come before the pointer becomes void*; returning plain `this` would hand
        // Qt a wrong address.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Added to what the widget reports of itself, so that readers treat the view as an editor
        // of several lines.
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // Selection and caret.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return View().HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override { return Offsets().OffsetOf(View().caret_); }
    void setCursorPosition(int position) override;

    // Text.
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override { return Offsets().Length(); }

    // Where the text is drawn.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Edits.
    void deleteText(int startOffset, int endOffset) override { Replace(startOffset, endOffset, QString()); }
    // An empty stretch at `offset` is replaced, so nothing is taken away.
    void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        Replace(startOffset, endOffset, text);
    }

private:
    ConsoleView& View() const { return *static_cast<ConsoleView*>(widget()); }
    const core::LogOffsets& Offsets() const { return View().textEvents_.Offsets(); }
    LogPosition PositionOf(int offset) const { return Offsets().PositionOf(offset); }
    int OffsetOf(LogPosition position) const { return Offsets().OffsetOf(position); }

    /// The offset a caller means: -2 is the caret, -1 the end; -1 for one outside the text.
    int Resolve(int offset) const;
    /// The item of `boundary` that holds `offset`, which lies in the text or at its end.
    Item ItemAt(int offset, QAccessible::TextBoundaryType boundary) const;
    Item WordOrSentenceAt(LogPosition at, QTextBoundaryFinder::BoundaryType type) const;
    Item RowAt(LogPosition at) const;
    QString Answer(Item item, int* startOffset, int* endOffset) const;
    /// Rows from the top of the view down to the row holding `at`; negative above the view.
    int RowsFromTop(LogPosition at) const;
    void Replace(int startOffset, int endOffset, const QString& text);
};

void ConsoleAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const ConsoleView& view = View();
    if (selectionIndex != 0 || !view.HasSelection())
        return;
    const int anchor = OffsetOf(view.anchor_);
    const int caret = OffsetOf(view.caret_);
    *startOffset = std::min(anchor, caret);
    *endOffset = std::max(anchor, caret);
}

void ConsoleAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        View().MoveCaret(View().caret_, false);
}

void ConsoleAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    ConsoleView& view = View();
    view.anchor_ = PositionOf(startOffset);
    view.MoveCaret(PositionOf(endOffset), true);
}

void ConsoleAccessible::setCursorPosition(int position)
{
    View().MoveCaret(PositionOf(position), false);
}

QString ConsoleAccessible::text(int startOffset, int endOffset) const
{
    const int length = characterCount();
    if (endOffset == -1)
        endOffset = length;
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, 0, length);
    if (startOffset >= endOffset)
        return QString();
    return ForMultiLineView(View().lines_.Slice(PositionOf(startOffset), PositionOf(endOffset), "\n"));
}

int ConsoleAccessible::Resolve(int offset) const
{
    if (offset == -2)
        return cursorPosition();
    if (offset == -1)
        return characterCount();
    // An offset equal to the length is valid, being the caret's place after the last character.
    // Negative values other than -1 and -2 come back as they are, so callers test for below zero
    // rather than for -1.
    return offset <= characterCount() ? offset : -1;
}

QString ConsoleAccessible::Answer(Item item, int* startOffset, int* endOffset) const
{
    *startOffset = item.start;
    *endOffset = item.end;
    // A negative start marks an offset outside the text: the range is reported as -1 to -1 with an
    // empty string.
    return item.start < 0 ? QString() : text(item.start, item.end);
}

QString ConsoleAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const
{
    offset = Resolve(offset);
    if (offset < 0)
        return Answer({-1, -1}, startOffset, endOffset);
    return Answer(ItemAt(offset, boundaryType), startOffset, endOffset);
}

QString ConsoleAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const
{
    offset = Resolve(offset);
    if (offset < 0)
        return Answer({-1, -1}, startOffset, endOffset);
    const Item at = ItemAt(offset, boundaryType);
    // Nothing comes before the first item, so the answer is an empty range at 0; this also keeps
    // the step back below from reaching -1.
    if (at.start == 0)
        return Answer({0, 0}, startOffset, endOffset);
    // The offset just before this item lies in the previous one. For a row or line that may be the
    // line break, whose position is the end of the line before, so that line is found.
    return Answer(ItemAt(at.start - 1, boundaryType), startOffset, endOffset);
}

QString ConsoleAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const
{
    offset = Resolve(offset);
    if (offset < 0)
        return Answer({-1, -1}, startOffset, endOffset);
    const int length = characterCount();
    const Item at = ItemAt(offset, boundaryType);
    int next = at.end;
    // Rows and lines leave their line break out; the next one starts after it.
    const bool leavesBreak =
        boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary;
    if (leavesBreak && next < length) {
        const LogPosition end = PositionOf(next);
        if (end.column == int(View().lines_.Line(end.line).size()))
            ++next;
    }
    if (at.end >= length)
        return Answer({length, length}, startOffset, endOffset);
    return Answer(ItemAt(next, boundaryType), startOffset, endOffset);
}

Item ConsoleAccessible::ItemAt(int offset, QAccessible::TextBoundaryType boundary) const
{
    const int length = characterCount();
    const LogPosition at = PositionOf(offset);
    switch (boundary) {
    case QAccessible::CharBoundary:
        return {offset, std::min(offset + 1, length)};
    case QAccessible::WordBoundary:
        return WordOrSentenceAt(at, QTextBoundaryFinder::Word);
    case QAccessible::SentenceBoundary:
        return WordOrSentenceAt(at, QTextBoundaryFinder::Sentence);
    case QAccessible::LineBoundary:
        return RowAt(at);
    case QAccessible::ParagraphBoundary:
        return {OffsetOf({at.line, 0}), OffsetOf({at.line, int(View().lines_.Line(at.line).size())})};
    case QAccessible::NoBoundary:
        break;
    }
    return {0, length};
}

Item ConsoleAccessible::WordOrSentenceAt(LogPosition at, QTextBoundaryFinder::BoundaryType type) const
{
    // A line break ends every word and sentence, so the line and its break are all there is to search,
    // as Qt's own default does over the whole text: an item runs between boundaries that start or end a
    // word (or sentence), so the blanks between two words are an item too.
    const core::LogLines& lines = View().lines_;
    QString line = ForMultiLineView(lines.Line(at.line));
    if (at.line + 1 < lines.ShownLines())
        line += u'\n';
    const int lineStart = OffsetOf({at.line, 0});
    const auto edges = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;

    QTextBoundaryFinder finder(type, line);
    finder.setPosition(at.column);
    int start = at.column;
    while (start > 0 && !(finder.isAtBoundary() && (finder.boundaryReasons() & edges)))
        start = finder.toPreviousBoundary();
    start = std::max(0, start);
    finder.setPosition(start);
    int end = start;
    for (;;) {
        end = finder.toNextBoundary();
        if (end < 0 || end >= int(line.size())) {
            end = int(line.size());
            break;
        }
        if (finder.boundaryReasons() & edges)
            break;
    }
    return {lineStart + start, lineStart + end};
}

Item ConsoleAccessible::RowAt(LogPosition at) const
{
    // A line is what the view shows on one row: long lines wrap into several.
    const std::vector<GridRow> rows = View().Grid().RowsOf(at.line);
    // A negative answer from RowHolding falls back to the first row. The indexing relies on RowsOf
    // giving at least one row, for an empty line too.
    const GridRow& row = rows[std::size_t(std::max(0, core::ConsoleGrid::RowHolding(rows, at)))];
    return {OffsetOf({row.line, row.start}), OffsetOf({row.line, row.end})};
}

int ConsoleAccessible::RowsFromTop(LogPosition at) const
{
    const ConsoleView& view = View();
    const core::ConsoleGrid grid = view.Grid();
    const int first = view.verticalScrollBar()->value();
    const std::vector<GridRow> rows = grid.RowsOf(at.line);
    int count = std::max(0, core::ConsoleGrid::RowHolding(rows, at));
    if (!view.wordWrap_)
        return count + at.line - first;
    // Wrapped lines take as many rows as they wrap into.
    for (int line = std::min(at.line, first); line < std::max(at.line, first); ++line)
        count += (at.line < first ? -1 : 1) * int(grid.RowsOf(line).size());
    return count;
}

QRect ConsoleAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset > characterCount())
        return QRect();
    const ConsoleView& view = View();
    const LogPosition at = PositionOf(offset);
    const core::ConsoleGrid grid = view.Grid();
    const std::vector<GridRow> rows = grid.RowsOf(at.line);
    const GridRow& row = rows[std::size_t(std::max(0, core::ConsoleGrid::RowHolding(rows, at)))];
    const int cell = view.rowPainter_.CellWidth();
    const int lineHeight = view.rowPainter_.LineHeight();
    const int left = view.XOf(row, at.column) - view.horizontalScrollBar()->value();
    // A tab takes the cells to the next tab stop; a line break, one.
    const bool inLine = at.column < int(view.lines_.Line(at.line).size());
    const int width = inLine ? view.XOf(row, at.column + 1) - view.XOf(row, at.column) : cell;
    const QPoint topLeft(left, ConsoleView::Margin + RowsFromTop(at) * lineHeight);
    return QRect(view.viewport()->mapToGlobal(topLeft), QSize(width, lineHeight));
}

int ConsoleAccessible::offsetAtPoint(const QPoint& point) const
{
    const ConsoleView& view = View();
    const QPoint local = view.viewport()->mapFromGlobal(point);
    if (!view.viewport()->rect().contains(local) || local.y() < ConsoleView::Margin)
        return -1;
    const std::vector<GridRow> rows = view.VisibleRows();
    const std::size_t index = std::size_t((local.y() - ConsoleView::Margin) / view.rowPainter_.LineHeight());
    if (index >= rows.size())
        return -1;
    const GridRow& row = rows[index];
    const int x = std::max(0, local.x() + view.horizontalScrollBar()->value() - view.TextLeft());
    return OffsetOf({row.line, view.Grid().IndexUnderX(row, x, view.rowPainter_.CellWidth())});
}

void ConsoleAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    // Only the start is brought into view; a stretch longer than the view could not be shown
    // whole.
    View().EnsureVisible(PositionOf(startIndex));
}

QString ConsoleAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and one colour throughout.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void ConsoleAccessible::Replace(int startOffset, int endOffset, const QString& text)
{
    // As the operator would: select the stretch and type over it.
    ConsoleView& view = View();
    if (endOffset == -1)
        endOffset = characterCount();
    view.anchor_ = PositionOf(startOffset);
    view.caret_ = PositionOf(endOffset);
    view.InsertText(text);
}

namespace {

QAccessibleInterface* ConsoleViewFactory(const QString& className, QObject* object)
{
    // The name check is what makes the cast below valid. Null for another class lets Qt go on
    // looking for an interface elsewhere.
    if (className == QLatin1String(ConsoleView::staticMetaObject.className()))
        return new ConsoleAccessible(static_cast<ConsoleView*>(object));
    return nullptr;
}

} // namespace

void InstallConsoleAccessible()
{
    static std::once_flag installed;
    // The factory is registered once, however often and from whichever thread this is called.
    std::call_once(installed, [] { QAccessible::installFactory(&ConsoleViewFactory); });
}

} // namespace widgets
