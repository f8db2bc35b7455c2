#include "widgets/ConsoleView.h"

#include "widgets/FeedText.h"
#include "widgets/SteadyScrollBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

namespace widgets {

namespace {

using core::LogPosition;
using core::NextColumn;

constexpr int kMargin = 3;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Assistive technology sees the view as the editable text it is.
QAccessibleInterface* ConsoleViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(ConsoleView::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

ConsoleView::ConsoleView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal));
    viewport()->setCursor(Qt::IBeamCursor);
    // Every pixel is painted, so nothing needs clearing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(&frame_, &FramePacer::tick, this, &ConsoleView::PresentFrame);
    changeEvent(nullptr);
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&ConsoleViewAccessible); });
}

void ConsoleView::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

void ConsoleView::Append(std::string_view entry)
{
    lines_.Append(entry);
    // The caret follows every append: a selection of the operator's is given up.
    caret_ = anchor_ = lines_.End();
    followCaret_ = true;
    frame_.Request();
}

void ConsoleView::InsertAtTop(std::string_view text)
{
    const int before = lines_.ShownLines();
    const LogPosition after = lines_.Replace({0, 0}, {0, 0}, text);
    const int added = lines_.ShownLines() - before;
    // The operator's caret, selection and view stay with the text they were on.
    for (LogPosition* position : {&caret_, &anchor_}) {
        if (position->line == 0)
            *position = {after.line, after.column + position->column};
        else
            position->line += added;
    }
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() > 0) {
        vertical->setMaximum(vertical->maximum() + added);
        vertical->setValue(vertical->value() + added);
    }
    frame_.Request();
}

void ConsoleView::PresentFrame()
{
    UpdateScrollBars();
    if (std::exchange(followCaret_, false))
        EnsureCaretVisible();
    viewport()->update();
}

QString ConsoleView::toPlainText() const
{
    return widgets::ForMultiLineView(lines_.Text("\n"));
}

void ConsoleView::setPlainText(const QString& text)
{
    lines_ = core::LogLines(widgets::EncodeWindows1252(text));
    caret_ = anchor_ = {};
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString ConsoleView::SelectedText() const
{
    return widgets::ForMultiLineView(lines_.Slice(anchor_, caret_, "\n"));
}

void ConsoleView::SelectAll()
{
    anchor_ = {};
    caret_ = lines_.End();
    viewport()->update();
}

void ConsoleView::InsertText(const QString& text)
{
    caret_ = anchor_ = lines_.Replace(anchor_, caret_, widgets::EncodeWindows1252(text));
    ChangedByUser();
}

void ConsoleView::ChangedByUser()
{
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

int ConsoleView::WrapColumns() const
{
    return std::max(1, (viewport()->width() - 2 * kMargin) / cellWidth_);
}

std::vector<ConsoleView::Row> ConsoleView::RowsOf(int line) const
{
    const std::string& text = lines_.Line(line);
    const int length = int(text.size());
    if (!wordWrap_)
        return {{line, 0, length}};

    // Greedy wrapping: a row ends after its last blank that fits, or mid-word when a word is wider
    // than the view.
    const int width = WrapColumns();
    std::vector<Row> rows;
    int start = 0;
    for (;;) {
        int column = 0;
        int index = start;
        int afterBlank = -1;
        while (index < length) {
            const int next = NextColumn(text[std::size_t(index)], column);
            if (next > width && index > start)
                break;
            if (IsBlank(text[std::size_t(index)]))
                afterBlank = index + 1;
            column = next;
            ++index;
        }
        if (index >= length) {
            rows.push_back({line, start, length});
            return rows;
        }
        const int end = afterBlank > start ? afterBlank : index;
        rows.push_back({line, start, end});
        start = end;
    }
}

std::vector<ConsoleView::Row> ConsoleView::VisibleRows() const
{
    std::vector<Row> rows;
    const int wanted = (viewport()->height() - kMargin) / lineHeight_ + 1;
    for (int line = verticalScrollBar()->value(); line < lines_.ShownLines() && int(rows.size()) < wanted;
         ++line) {
        const std::vector<Row> more = RowsOf(line);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

int ConsoleView::RowHoldingCaret(const std::vector<Row>& rows, LogPosition position) const
{
    // At a wrap, the caret stands at the start of the next row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool lastOfLine = i + 1 == rows.size() || rows[i + 1].line != row.line;
        if (row.line == position.line && position.column >= row.start &&
            (position.column < row.end || lastOfLine))
            return int(i);
    }
    return -1;
}

int ConsoleView::XOf(const Row& row, int column) const
{
    const std::string_view text =
        std::string_view(lines_.Line(row.line))
            .substr(std::size_t(row.start), std::size_t(std::max(0, column - row.start)));
    return kMargin + core::DisplayColumns(text) * cellWidth_;
}

int ConsoleView::ColumnAt(const Row& row, int x) const
{
    const std::string& text = lines_.Line(row.line);
    const int target = x - kMargin;
    int columns = 0;
    int index = row.start;
    while (index < row.end) {
        const int next = NextColumn(text[std::size_t(index)], columns);
        // Past the middle of a character puts the caret after it.
        if (target < (columns + next) * cellWidth_ / 2)
            break;
        columns = next;
        ++index;
    }
    // The end of a wrapped row is the start of the next one; stay on this one.
    if (index == row.end && row.end < int(text.size()) && index > row.start)
        --index;
    return index;
}

LogPosition ConsoleView::PositionAt(QPoint point) const
{
    const std::vector<Row> rows = VisibleRows();
    if (rows.empty())
        return lines_.End();
    const int index = std::clamp((point.y() - kMargin) / lineHeight_, 0, int(rows.size()) - 1);
    const Row& row = rows[std::size_t(index)];
    return {row.line, ColumnAt(row, point.x() + horizontalScrollBar()->value())};
}

int ConsoleView::RowsFitting() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

int ConsoleView::FirstLineFitting(int line, int rows) const
{
    const int fitting = RowsFitting();
    int first = line;
    while (first > 0) {
        const int more = int(RowsOf(first - 1).size());
        if (rows + more > fitting)
            break;
        rows += more;
        --first;
    }
    return first;
}

void ConsoleView::UpdateScrollBars()
{
    // The vertical bar counts lines; the last one may come as far up as still fills the view.
    const int lastFirst = FirstLineFitting(lines_.ShownLines(), 0);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::min(lastFirst, lines_.ShownLines() - 1));
    vertical->setPageStep(RowsFitting());
    vertical->setSingleStep(1);

    QScrollBar* horizontal = horizontalScrollBar();
    const int contentWidth = wordWrap_ ? 0 : 2 * kMargin + (lines_.WidestLine() + 1) * cellWidth_;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(cellWidth_);
}

void ConsoleView::EnsureCaretVisible()
{
    QScrollBar* vertical = verticalScrollBar();
    const std::vector<Row> caretLine = RowsOf(caret_.line);
    const int caretRow = std::max(0, RowHoldingCaret(caretLine, caret_));
    if (caret_.line < vertical->value()) {
        vertical->setValue(caret_.line);
    } else {
        // The lowest first line that still shows the caret's row.
        const int first = FirstLineFitting(caret_.line, caretRow + 1);
        if (vertical->value() < first)
            vertical->setValue(first);
    }

    if (wordWrap_)
        return;
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = XOf(caretLine.front(), caret_.column);
    if (x - kMargin < horizontal->value())
        horizontal->setValue(x - kMargin);
    else if (x + cellWidth_ > horizontal->value() + viewport()->width())
        horizontal->setValue(x + cellWidth_ + kMargin - viewport()->width());
}

void ConsoleView::MoveCaret(LogPosition to, bool extendSelection)
{
    caret_ = lines_.Clamp(to);
    if (!extendSelection)
        anchor_ = caret_;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void ConsoleView::MoveVertically(int rows, bool extendSelection)
{
    std::vector<Row> line = RowsOf(caret_.line);
    int row = std::max(0, RowHoldingCaret(line, caret_));
    const int x = XOf(line[std::size_t(row)], caret_.column);
    for (int step = 0; step < std::abs(rows); ++step) {
        if (rows > 0) {
            if (row + 1 < int(line.size())) {
                ++row;
            } else if (line.front().line + 1 < lines_.ShownLines()) {
                line = RowsOf(line.front().line + 1);
                row = 0;
            }
        } else if (row > 0) {
            --row;
        } else if (line.front().line > 0) {
            line = RowsOf(line.front().line - 1);
            row = int(line.size()) - 1;
        }
    }
    const Row& target = line[std::size_t(row)];
    MoveCaret({target.line, ColumnAt(target, x)}, extendSelection);
}

void ConsoleView::DeleteSelectionOr(LogPosition other)
{
    if (!HasSelection())
        anchor_ = lines_.Clamp(other);
    InsertText(QString());
}

void ConsoleView::Copy() const
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void ConsoleView::RestartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && hasFocus())
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void ConsoleView::paintEvent(QPaintEvent* event)
{
    ++framesPainted_;
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));

    const int xOffset = horizontalScrollBar()->value();
    const int firstColumn = std::max(0, (xOffset - kMargin) / cellWidth_);
    const int lastColumn = (xOffset + viewport()->width()) / cellWidth_ + 1;
    const LogPosition selectionStart = std::min(anchor_, caret_);
    const LogPosition selectionEnd = std::max(anchor_, caret_);
    const std::vector<Row> rows = VisibleRows();

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const int top = kMargin + int(i) * lineHeight_;
        if (HasSelection() && row.line >= selectionStart.line && row.line <= selectionEnd.line) {
            const int from =
                row.line == selectionStart.line ? std::max(selectionStart.column, row.start) : row.start;
            const bool toEnd = row.line != selectionEnd.line || selectionEnd.column > row.end;
            const int to = toEnd ? row.end : selectionEnd.column;
            if (from <= to) {
                const int left = XOf(row, from) - xOffset;
                const int right = XOf(row, to) - xOffset + (toEnd ? cellWidth_ : 0);
                painter.fillRect(QRect(left, top, right - left, lineHeight_),
                                 palette().color(QPalette::Highlight));
            }
        }
        PaintRow(painter, row, top, firstColumn, lastColumn);
    }

    if (hasFocus() && caretShown_) {
        const int at = RowHoldingCaret(rows, caret_);
        if (at >= 0) {
            const Row& row = rows[std::size_t(at)];
            painter.fillRect(
                QRect(XOf(row, caret_.column) - xOffset, kMargin + at * lineHeight_, 1, lineHeight_),
                palette().color(QPalette::Text));
        }
    }
}

void ConsoleView::PaintRow(QPainter& painter, const Row& row, int top, int firstColumn, int lastColumn) const
{
    painter.setPen(palette().color(QPalette::Text));
    const int xOffset = horizontalScrollBar()->value();
    const int baseline = top + ascent_;
    const std::string& text = lines_.Line(row.line);

    // Characters of the view's own font go out as one glyph run placed on the grid, with no text
    // shaping; symbols and characters from other fonts are drawn one by one at their cell.
    QString shown;
    QList<QPointF> positions;
    QList<int> symbolAt;
    int column = 0;
    for (int index = row.start; index < row.end && column <= lastColumn; ++index) {
        const char byte = text[std::size_t(index)];
        if (byte == '\t') {
            column = NextColumn(byte, column);
            continue;
        }
        if (column >= firstColumn) {
            const QChar decoded = widgets::DecodeWindows1252Byte(static_cast<unsigned char>(byte));
            const QChar symbol = widgets::VisibleSymbol(decoded);
            shown += symbol;
            positions.append(QPointF(kMargin + column * cellWidth_ - xOffset, baseline));
            if (symbol != decoded)
                symbolAt.append(int(shown.size()) - 1);
        }
        ++column;
    }
    if (shown.isEmpty())
        return;

    QList<quint32> glyphs = rawFont_.glyphIndexesForString(shown);
    QList<QPointF> runPositions;
    QList<quint32> runGlyphs;
    for (qsizetype i = 0; i < shown.size() && i < glyphs.size(); ++i) {
        if (glyphs[i] == 0 || symbolAt.contains(int(i))) {
            painter.drawText(positions[i], QString(shown[i]));
            continue;
        }
        runGlyphs.append(glyphs[i]);
        runPositions.append(positions[i]);
    }
    if (runGlyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(runGlyphs);
    run.setPositions(runPositions);
    painter.drawGlyphRun(QPointF(), run);
}

void ConsoleView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ConsoleView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void ConsoleView::keyPressEvent(QKeyEvent* event)
{
    using Key = QKeySequence;
    const LogPosition caret = caret_;
    const std::string& line = lines_.Line(caret.line);
    const int lineLength = int(line.size());
    const LogPosition next = caret.column < lineLength ? LogPosition{caret.line, caret.column + 1}
                                                       : LogPosition{caret.line + 1, 0};
    const LogPosition previous = caret.column > 0 ? LogPosition{caret.line, caret.column - 1}
                                 : caret.line > 0
                                     ? LogPosition{caret.line - 1, int(lines_.Line(caret.line - 1).size())}
                                     : caret;
    auto wordEnd = [&] {
        int column = caret.column;
        while (column < lineLength && IsBlank(line[std::size_t(column)]))
            ++column;
        while (column < lineLength && !IsBlank(line[std::size_t(column)]))
            ++column;
        return column == caret.column ? next : LogPosition{caret.line, column};
    };
    auto wordStart = [&] {
        int column = caret.column;
        while (column > 0 && IsBlank(line[std::size_t(column - 1)]))
            --column;
        while (column > 0 && !IsBlank(line[std::size_t(column - 1)]))
            --column;
        return column == caret.column ? previous : LogPosition{caret.line, column};
    };
    const int page = RowsFitting();

    struct Vertical {
        Key::StandardKey move;
        Key::StandardKey select;
        int rows;
    };
    const Vertical verticals[] = {
        {Key::MoveToNextLine, Key::SelectNextLine, 1},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine, -1},
        {Key::MoveToNextPage, Key::SelectNextPage, page},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage, -page},
    };
    for (const Vertical& move : verticals) {
        if (event->matches(move.move) || event->matches(move.select)) {
            MoveVertically(move.rows, event->matches(move.select));
            return;
        }
    }

    struct Move {
        Key::StandardKey move;
        Key::StandardKey select;
        LogPosition to;
    };
    const Move moves[] = {
        {Key::MoveToNextChar, Key::SelectNextChar, next},
        {Key::MoveToPreviousChar, Key::SelectPreviousChar, previous},
        {Key::MoveToNextWord, Key::SelectNextWord, wordEnd()},
        {Key::MoveToPreviousWord, Key::SelectPreviousWord, wordStart()},
        {Key::MoveToStartOfLine, Key::SelectStartOfLine, {caret.line, 0}},
        {Key::MoveToEndOfLine, Key::SelectEndOfLine, {caret.line, lineLength}},
        {Key::MoveToStartOfBlock, Key::SelectStartOfBlock, {caret.line, 0}},
        {Key::MoveToEndOfBlock, Key::SelectEndOfBlock, {caret.line, lineLength}},
        {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, {0, 0}},
        {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, lines_.End()},
    };
    for (const Move& move : moves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            MoveCaret(move.to, event->matches(move.select));
            return;
        }
    }

    if (event->matches(Key::SelectAll)) {
        SelectAll();
    } else if (event->matches(Key::Copy)) {
        Copy();
    } else if (event->matches(Key::Cut)) {
        Copy();
        DeleteSelectionOr(caret_);
    } else if (event->matches(Key::Paste)) {
        InsertText(QApplication::clipboard()->text());
    } else if (event->matches(Key::Delete)) {
        DeleteSelectionOr(next);
    } else if (event->key() == Qt::Key_Backspace) {
        DeleteSelectionOr(previous);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        InsertText(QStringLiteral("\n"));
    } else if (!event->text().isEmpty() && event->text().front().isPrint()) {
        InsertText(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ConsoleView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        MoveCaret(PositionAt(event->position().toPoint()), true);
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const LogPosition at = PositionAt(event->position().toPoint());
    const std::string& line = lines_.Line(at.line);
    int start = at.column;
    int end = at.column;
    while (start > 0 && !IsBlank(line[std::size_t(start - 1)]))
        --start;
    while (end < int(line.size()) && !IsBlank(line[std::size_t(end)]))
        ++end;
    anchor_ = {at.line, start};
    MoveCaret({at.line, end}, true);
}

void ConsoleView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Cu&t"), this,
                   [this] {
                       Copy();
                       DeleteSelectionOr(caret_);
                   })
        ->setEnabled(HasSelection());
    menu.addAction(tr("&Copy"), this, [this] { Copy(); })->setEnabled(HasSelection());
    menu.addAction(tr("&Paste"), this, [this] { InsertText(QApplication::clipboard()->text()); });
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, &ConsoleView::SelectAll);
    menu.exec(event->globalPos());
}

void ConsoleView::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ConsoleView::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void ConsoleView::changeEvent(QEvent* event)
{
    if (event)
        QAbstractScrollArea::changeEvent(event);
    if (event && event->type() != QEvent::FontChange)
        return;
    // One column per character needs a fixed-pitch font; the digit zero stands for every cell.
    const QFontMetrics metrics(font());
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    rawFont_ = QRawFont::fromFont(font());
    UpdateScrollBars();
    viewport()->update();
}

void ConsoleView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

} // namespace widgets
