/*
 * Draws the log as a grid of fixed-width cells and lets it be edited like a plain text box. The
 * text lives in lines_ as Windows-1252 bytes: Qt text is encoded on the way in and decoded for
 * painting. Typing, pasting and deleting go through InsertText, which replaces whatever lies
 * between anchor_ and caret_; equal ends mean no selection. Append changes the text at once but
 * leaves scrolling and repainting to a frame timer. Painting, scrolling and mouse hits all rest on
 * the cell size that changeEvent measures, so it has to run before them.
 */
#include "TrafficLogView.h"

#include "FeedText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

namespace {

using feed::LogPosition;

// At most this often the view catches up with appends: often enough to look live, seldom enough that a
// fast feed costs almost nothing to draw.
constexpr int kFrameMilliseconds = 30;
// Pixels kept free left of and above the text. XOf adds it and PositionAt takes it off again, so
// drawing and mouse hits agree only while both use it.
constexpr int kMargin = 3;

int ColumnsBefore(const std::string& line, int column)
{
    // A column past the end of the line measures the whole line, since substr stops at the end.
    return feed::DisplayColumns(std::string_view(line).substr(0, std::size_t(column)));
}

bool IsWordByte(char c)
{
    // Everything but space and tab belongs to a word, punctuation included: "a,b" is one word.
    return c != ' ' && c != '\t';
}

// Assistive technology sees the log as the editable text it is.
QAccessibleInterface* LogViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TrafficLogView"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    // Null tells Qt that this factory does not serve the class, so it can ask others.
    return nullptr;
}

} // namespace

TrafficLogView::TrafficLogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Fires once per batch of appends and then rests, so a quiet log costs no timer events.
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMilliseconds);
    connect(&frame_, &QTimer::timeout, this, &TrafficLogView::PresentFrame);
    // The null event makes changeEvent measure the font now, so cell size and scroll ranges are
    // set before the first paint.
    changeEvent(nullptr);
    // Accessibility factories are registered for the whole process, so a second view must not
    // install this one again.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&LogViewAccessible); });
}

void TrafficLogView::Append(std::string_view entry)
{
    lines_.Append(entry);
    // The caret follows every append: a selection of the operator's is given up.
    caret_ = anchor_ = lines_.End();
    followCaret_ = true;
    // A running timer is not restarted, or entries arriving faster than the interval would put the
    // frame off again and again. Appends at 0, 10 and 20 ms all appear in the one frame due at 30
    // ms.
    if (!frame_.isActive())
        frame_.start();
}

void TrafficLogView::PresentFrame()
{
    // The ranges must grow first: a scroll bar clamps its value to its range, so a caret on a new
    // line would otherwise stay out of reach.
    UpdateScrollBars();
    // Reading and clearing the flag together scrolls once per batch; later frames leave the
    // operator's scrolling alone unless something was appended.
    if (std::exchange(followCaret_, false))
        EnsureCaretVisible();
    viewport()->update();
}

QString TrafficLogView::toPlainText() const
{
    return feed::ForMultiLineView(lines_.Text("\n"));
}

void TrafficLogView::setPlainText(const QString& text)
{
    lines_ = feed::LogLines(feed::EncodeWindows1252(text));
    // Positions in the old text may not exist in the new one, so caret and anchor both return to
    // the start.
    caret_ = anchor_ = {};
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString TrafficLogView::SelectedText() const
{
    return feed::ForMultiLineView(lines_.Slice(anchor_, caret_, "\n"));
}

void TrafficLogView::SelectAll()
{
    anchor_ = {};
    caret_ = lines_.End();
    viewport()->update();
}

void TrafficLogView::InsertText(const QString& text)
{
    // With no selection this inserts at the caret, and with empty text it only deletes. The anchor
    // may lie after the caret when the selection was made backwards, so Replace must accept its
    // ends in either order. Both then move to the position it returns, which closes the selection.
    caret_ = anchor_ = lines_.Replace(anchor_, caret_, feed::EncodeWindows1252(text));
    ChangedByUser();
}

void TrafficLogView::ChangedByUser()
{
    UpdateScrollBars();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

int TrafficLogView::VisibleLines() const
{
    // Counts whole lines only, but at least one, so paging still moves in a very low viewport. A
    // height of 103 with lines of 15 pixels gives (103 - 3) / 15 = 6.
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

void TrafficLogView::UpdateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    // The vertical value is the number of the top line, not a pixel offset: 500 lines with 20
    // visible give 0 to 480, and at 480 the last line is at the bottom.
    vertical->setRange(0, std::max(0, lines_.ShownLines() - VisibleLines()));
    vertical->setPageStep(VisibleLines());
    vertical->setSingleStep(1);

    QScrollBar* horizontal = horizontalScrollBar();
    // This bar counts pixels. The extra cell leaves room for the caret behind the widest line: 80
    // columns of 8 pixels make 6 + 81 * 8 = 654.
    const int contentWidth = 2 * kMargin + (lines_.WidestLine() + 1) * cellWidth_;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(cellWidth_);
}

void TrafficLogView::EnsureCaretVisible()
{
    QScrollBar* vertical = verticalScrollBar();
    if (caret_.line < vertical->value())
        vertical->setValue(caret_.line);
    else if (caret_.line >= vertical->value() + VisibleLines())
        vertical->setValue(caret_.line - VisibleLines() + 1);

    QScrollBar* horizontal = horizontalScrollBar();
    const int x = XOf(caret_);
    if (x - kMargin < horizontal->value())
        horizontal->setValue(x - kMargin);
    else if (x + cellWidth_ > horizontal->value() + viewport()->width())
        horizontal->setValue(x + cellWidth_ + kMargin - viewport()->width());
}

int TrafficLogView::XOf(LogPosition position) const
{
    // The result is measured from the left edge of the content; callers subtract the horizontal
    // scroll value to get a viewport position.
    return kMargin + ColumnsBefore(lines_.Line(position.line), position.column) * cellWidth_;
}

LogPosition TrafficLogView::PositionAt(QPoint point) const
{
    // Points above or below the text, as when dragging out of the view, land on the first or last
    // line. The clamp needs ShownLines() to be at least 1.
    const int line = std::clamp(verticalScrollBar()->value() + (point.y() - kMargin) / lineHeight_, 0,
                                lines_.ShownLines() - 1);
    // Half a cell is added so that a click goes to the nearer gap between characters: with cells
    // of 8 pixels, 11 pixels into the text gives column 1 and 12 gives column 2.
    const int target = (point.x() + horizontalScrollBar()->value() - kMargin + cellWidth_ / 2) / cellWidth_;
    const std::string& bytes = lines_.Line(line);
    int columns = 0;
    int column = 0;
    while (column < int(bytes.size())) {
        const int next = bytes[std::size_t(column)] == '\t' ? (columns / feed::TabColumns + 1) * feed::TabColumns
                                                             : columns + 1;
        // Only a tab is wider than one column, and there the nearer edge wins. If it spans columns
        // 2 to 8, target 5 stays before the tab and target 6 goes behind it.
        if (target < next && target - columns <= next - target)
            break;
        if (target < next)
            return {line, column + 1};
        columns = next;
        ++column;
    }
    // Right of the last character, the position is the end of the line.
    return {line, column};
}

void TrafficLogView::MoveCaret(LogPosition to, bool extendSelection)
{
    // Callers may pass line -1, a line past the last or a column longer than the line, and rely on
    // Clamp to bring it back into the text.
    caret_ = lines_.Clamp(to);
    if (!extendSelection)
        anchor_ = caret_;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void TrafficLogView::DeleteSelectionOr(LogPosition other)
{
    // An existing selection wins and `other` is ignored. Otherwise the span from the caret to
    // `other` becomes the selection; if both are the same place, as for Backspace at the very
    // start, nothing is removed.
    if (!HasSelection())
        anchor_ = lines_.Clamp(other);
    InsertText(QString());
}

void TrafficLogView::Copy() const
{
    // Without a selection the clipboard keeps what it had.
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TrafficLogView::RestartBlink()
{
    // Showing the caret first keeps it visible while it moves. The timer toggles it every half
    // period, so a flash time of 1000 ms means 500 on and 500 off; zero or less leaves it steady.
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && hasFocus())
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void TrafficLogView::paintEvent(QPaintEvent* event)
{
    ++framesPainted_;
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    painter.setFont(font());

    const int xOffset = horizontalScrollBar()->value();
    const int firstColumn = std::max(0, (xOffset - kMargin) / cellWidth_);
    const int lastColumn = (xOffset + viewport()->width()) / cellWidth_ + 1;
    const int first = verticalScrollBar()->value();
    const int last = std::min(lines_.ShownLines() - 1, first + VisibleLines());
    const LogPosition selectionStart = std::min(anchor_, caret_);
    const LogPosition selectionEnd = std::max(anchor_, caret_);

    for (int line = first; line <= last; ++line) {
        const int top = kMargin + (line - first) * lineHeight_;
        if (HasSelection() && line >= selectionStart.line && line <= selectionEnd.line) {
            const int from = line == selectionStart.line ? XOf(selectionStart) : kMargin;
            // On every selected line but the last, the highlight runs one cell past the text to
            // stand for the line break, so even an empty line shows as selected.
            const int to = line == selectionEnd.line ? XOf(selectionEnd) : XOf({line, int(lines_.Line(line).size())}) + cellWidth_;
            painter.fillRect(QRect(from - xOffset, top, to - from, lineHeight_), palette().color(QPalette::Highlight));
        }
        PaintLine(painter, line, top, firstColumn, lastColumn);
    }

    // Drawn after the text and the highlight, which would otherwise cover it.
    if (hasFocus() && caretShown_ && caret_.line >= first && caret_.line <= last) {
        const int top = kMargin + (caret_.line - first) * lineHeight_;
        painter.fillRect(QRect(XOf(caret_) - xOffset, top, 1, lineHeight_), palette().color(QPalette::Text));
    }
}

void TrafficLogView::PaintLine(QPainter& painter, int line, int top, int firstColumn, int lastColumn) const
{
    painter.setPen(palette().color(QPalette::Text));
    const int xOffset = horizontalScrollBar()->value();
    const int baseline = top + ascent_;
    auto xAt = [&](int column) { return kMargin + column * cellWidth_ - xOffset; };

    // Runs of ordinary characters are drawn in one call; symbols one by one, so that a glyph from another
    // font cannot shift the grid.
    QString run;
    int runColumn = 0;
    auto flush = [&] {
        if (!run.isEmpty())
            painter.drawText(QPoint(xAt(runColumn), baseline), run);
        run.clear();
    };

    int column = 0;
    for (const char byte : lines_.Line(line)) {
        // Columns depend on the tabs before them, so each line is walked from its start, but
        // nothing right of the view is looked at.
        if (column > lastColumn)
            break;
        if (byte == '\t') {
            // A tab draws nothing, yet it ends the run, because a run is drawn from one starting
            // column without gaps.
            flush();
            column = (column / feed::TabColumns + 1) * feed::TabColumns;
            continue;
        }
        const QChar decoded = feed::DecodeWindows1252Byte(static_cast<unsigned char>(byte));
        const QChar shown = feed::VisibleSymbol(decoded);
        if (column >= firstColumn) {
            // If only the third of five bytes has a symbol of its own, there are three calls: a
            // run at column 0, the symbol at column 2 and a run at column 3.
            if (shown != decoded) {
                flush();
                painter.drawText(QPoint(xAt(column), baseline), QString(shown));
            } else {
                if (run.isEmpty())
                    runColumn = column;
                run += shown;
            }
        }
        ++column;
    }
    // A run that reaches the end of the line or the right edge has nothing after it to flush it.
    flush();
}

void TrafficLogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TrafficLogView::scrollContentsBy(int, int)
{
    // The deltas are no use for shifting pixels, as the vertical one counts lines; the whole
    // viewport is repainted from the new values.
    viewport()->update();
}

void TrafficLogView::keyPressEvent(QKeyEvent* event)
{
    using Key = QKeySequence;
    const LogPosition caret = caret_;
    // A reference into lines_: it and the targets below are worked out before any edit, which
    // could make them stale.
    const std::string& line = lines_.Line(caret.line);
    const int lineLength = int(line.size());
    // At the end of a line this steps to the start of the next; on the last line that lies outside
    // the text and is left to Clamp.
    const LogPosition next = caret.column < lineLength ? LogPosition{caret.line, caret.column + 1}
                                                       : LogPosition{caret.line + 1, 0};
    const LogPosition previous = caret.column > 0 ? LogPosition{caret.line, caret.column - 1}
                               : caret.line > 0   ? LogPosition{caret.line - 1, int(lines_.Line(caret.line - 1).size())}
                                                  : caret;
    // Skips blanks, then the word: in "  ab cd", column 0 leads to 4. At the end of a line it
    // falls back to `next` and so crosses to the next line.
    auto wordEnd = [&] {
        int column = caret.column;
        while (column < lineLength && !IsWordByte(line[std::size_t(column)]))
            ++column;
        while (column < lineLength && IsWordByte(line[std::size_t(column)]))
            ++column;
        return column == caret.column ? next : LogPosition{caret.line, column};
    };
    // The mirror image: in "  ab cd", column 5 leads back over the blank to 2. At column 0 it
    // falls back to `previous`.
    auto wordStart = [&] {
        int column = caret.column;
        while (column > 0 && !IsWordByte(line[std::size_t(column - 1)]))
            --column;
        while (column > 0 && IsWordByte(line[std::size_t(column - 1)]))
            --column;
        return column == caret.column ? previous : LogPosition{caret.line, column};
    };
    const int page = VisibleLines();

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
        {Key::MoveToNextLine, Key::SelectNextLine, {caret.line + 1, caret.column}},
        {Key::MoveToPreviousLine, Key::SelectPreviousLine, {caret.line - 1, caret.column}},
        {Key::MoveToNextPage, Key::SelectNextPage, {caret.line + page, caret.column}},
        {Key::MoveToPreviousPage, Key::SelectPreviousPage, {caret.line - page, caret.column}},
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
        // The caret as `other` makes Cut without a selection remove nothing.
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
        // isPrint keeps control characters, such as the one Escape produces, out of the log.
        InsertText(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TrafficLogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // With Shift the old anchor stays, so the click extends the selection.
    MoveCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TrafficLogView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        MoveCaret(PositionAt(event->position().toPoint()), true);
}

void TrafficLogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const LogPosition at = PositionAt(event->position().toPoint());
    const std::string& line = lines_.Line(at.line);
    int start = at.column;
    int end = at.column;
    // Grows both ways from the click: in "ab cd", column 2 touches only "ab" and selects 0 to 2.
    // Between two blanks the selection stays empty.
    while (start > 0 && IsWordByte(line[std::size_t(start - 1)]))
        --start;
    while (end < int(line.size()) && IsWordByte(line[std::size_t(end)]))
        ++end;
    anchor_ = {at.line, start};
    MoveCaret({at.line, end}, true);
}

void TrafficLogView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu runs its own event loop, so an append may end the selection while it is open. Cut
    // and Copy look at the selection again when chosen and then change nothing.
    QMenu menu(this);
    menu.addAction(tr("Cu&t"), this, [this] {
        Copy();
        DeleteSelectionOr(caret_);
    })->setEnabled(HasSelection());
    menu.addAction(tr("&Copy"), this, [this] { Copy(); })->setEnabled(HasSelection());
    menu.addAction(tr("&Paste"), this, [this] { InsertText(QApplication::clipboard()->text()); });
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, &TrafficLogView::SelectAll);
    menu.exec(event->globalPos());
}

void TrafficLogView::focusInEvent(QFocusEvent* event)
{
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TrafficLogView::focusOutEvent(QFocusEvent* event)
{
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void TrafficLogView::changeEvent(QEvent* event)
{
    if (event)
        QAbstractScrollArea::changeEvent(event);
    // Only a font change, or the constructor's null event, calls for measuring again.
    if (event && event->type() != QEvent::FontChange)
        return;
    // One column per character needs a fixed-pitch font; the widest digit stands for every cell.
    const QFontMetrics metrics(font());
    // Cell width and line height are divisors elsewhere, so neither may be 0.
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, metrics.lineSpacing());
    ascent_ = metrics.ascent();
    UpdateScrollBars();
    viewport()->update();
}

void TrafficLogView::timerEvent(QTimerEvent* event)
{
    // The base class may run timers of its own; their events are passed on.
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}
