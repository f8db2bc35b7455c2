#include "console/ConsoleAccessible.h"

#include "console/ConsoleView.h"
#include "widgets/FeedText.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace console {

using logmodel::GridRow;
using logmodel::LogPosition;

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
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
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
    int cursorPosition() const override { return Offsets().OffsetOf(View().Caret()); }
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
    void insertText(int offset, const QString& text) override { Replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        Replace(startOffset, endOffset, text);
    }

private:
    ConsoleView& View() const { return *static_cast<ConsoleView*>(widget()); }
    const logmodel::LogOffsets& Offsets() const { return View().Document().Offsets(); }
    const logmodel::LogLines& Lines() const { return View().Lines(); }
    LogPosition PositionOf(int offset) const { return Offsets().PositionOf(offset); }
    int OffsetOf(LogPosition position) const { return Offsets().OffsetOf(position); }

    /// The offset a caller means: -2 is the caret, -1 the end; -1 for one outside the text.
    int Resolve(int offset) const;
    /// The item of `boundary` that holds `offset`, which lies in the text or at its end.
    Item ItemAt(int offset, QAccessible::TextBoundaryType boundary) const;
    Item WordOrSentenceAt(LogPosition at, QTextBoundaryFinder::BoundaryType type) const;
    Item RowAt(LogPosition at) const;
    QString Answer(Item item, int* startOffset, int* endOffset) const;
    void Replace(int startOffset, int endOffset, const QString& text);
};

void ConsoleAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const ConsoleView& view = View();
    if (selectionIndex != 0 || !view.HasSelection())
        return;
    const int anchor = OffsetOf(view.Anchor());
    const int caret = OffsetOf(view.Caret());
    *startOffset = std::min(anchor, caret);
    *endOffset = std::max(anchor, caret);
}

void ConsoleAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        View().Select(View().Caret(), View().Caret());
}

void ConsoleAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    View().Select(PositionOf(startOffset), PositionOf(endOffset));
}

void ConsoleAccessible::setCursorPosition(int position)
{
    const LogPosition at = PositionOf(position);
    View().Select(at, at);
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
    return widgets::ForMultiLineView(Lines().Slice(PositionOf(startOffset), PositionOf(endOffset), "\n"));
}

int ConsoleAccessible::Resolve(int offset) const
{
    if (offset == -2)
        return cursorPosition();
    if (offset == -1)
        return characterCount();
    return offset <= characterCount() ? offset : -1;
}

QString ConsoleAccessible::Answer(Item item, int* startOffset, int* endOffset) const
{
    *startOffset = item.start;
    *endOffset = item.end;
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
    if (at.start == 0)
        return Answer({0, 0}, startOffset, endOffset);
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
        if (end.column == int(Lines().Line(end.line).size()))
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
        return {OffsetOf({at.line, 0}), OffsetOf({at.line, int(Lines().Line(at.line).size())})};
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
    const logmodel::LogLines& lines = Lines();
    QString line = widgets::ForMultiLineView(lines.Line(at.line));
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
    const GridRow& row = rows[std::size_t(std::max(0, logmodel::ConsoleGrid::RowHolding(rows, at)))];
    return {OffsetOf({row.line, row.start}), OffsetOf({row.line, row.end})};
}

QRect ConsoleAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset > characterCount())
        return QRect();
    const QRect drawn = View().CharacterRect(PositionOf(offset));
    return QRect(View().viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
}

int ConsoleAccessible::offsetAtPoint(const QPoint& point) const
{
    const ConsoleView& view = View();
    const std::optional<LogPosition> at = view.CharacterAt(view.viewport()->mapFromGlobal(point));
    return at ? OffsetOf(*at) : -1;
}

void ConsoleAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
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
    view.Select(PositionOf(startOffset), PositionOf(endOffset));
    view.InsertText(text);
}

namespace {

QAccessibleInterface* ConsoleViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(ConsoleView::staticMetaObject.className()))
        return new ConsoleAccessible(static_cast<ConsoleView*>(object));
    return nullptr;
}

} // namespace

void InstallConsoleAccessible()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&ConsoleViewFactory); });
}

} // namespace console
