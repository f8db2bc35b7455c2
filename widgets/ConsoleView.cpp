// The view's text, layout, scrolling and drawing; the operator's keys and mouse are in
// ConsoleViewInput.cpp.

#include "widgets/ConsoleView.h"

#include "widgets/ConsoleAccessible.h"
#include "widgets/FeedText.h"
#include "widgets/SteadyScrollBar.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace widgets {

namespace {

using core::GridRow;
using core::LogPosition;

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
    InstallConsoleAccessible();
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
    textEvents_.Appending();
    lines_.Append(entry);
    // The caret follows every append: a selection of the operator's is given up.
    caret_ = anchor_ = lines_.End();
    followCaret_ = true;
    frame_.Request();
}

void ConsoleView::InsertAtTop(std::string_view text)
{
    const int before = lines_.ShownLines();
    textEvents_.InsertingAtTop();
    const LogPosition after = lines_.Replace({0, 0}, {0, 0}, text);
    textEvents_.InsertedAtTop(after);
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
    emit insertedAtTop(text);
}

QString ConsoleView::toPlainText() const
{
    return ForMultiLineView(lines_.Text("\n"));
}

void ConsoleView::setPlainText(const QString& text)
{
    textEvents_.Replacing({}, lines_.End());
    lines_ = core::LogLines(EncodeWindows1252(text));
    caret_ = anchor_ = {};
    textEvents_.Replaced(lines_.End());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString ConsoleView::SelectedText() const
{
    return ForMultiLineView(lines_.Slice(anchor_, caret_, "\n"));
}

void ConsoleView::SelectAll()
{
    anchor_ = {};
    caret_ = lines_.End();
    viewport()->update();
    textEvents_.CaretMoved();
}

void ConsoleView::InsertText(const QString& text)
{
    textEvents_.Replacing(anchor_, caret_);
    caret_ = anchor_ = lines_.Replace(anchor_, caret_, EncodeWindows1252(text));
    textEvents_.Replaced(caret_);
    ChangedByUser();
}

core::ConsoleGrid ConsoleView::Grid() const
{
    return core::ConsoleGrid(lines_, wordWrap_ ? WrapColumns() : core::ConsoleGrid::NoWrap);
}

int ConsoleView::WrapColumns() const
{
    return std::max(1, (viewport()->width() - 2 * Margin) / rowPainter_.CellWidth());
}

std::vector<GridRow> ConsoleView::VisibleRows() const
{
    const int wanted = (viewport()->height() - Margin) / rowPainter_.LineHeight() + 1;
    return Grid().RowsFrom(verticalScrollBar()->value(), wanted);
}

int ConsoleView::RowsFitting() const
{
    return std::max(1, (viewport()->height() - Margin) / rowPainter_.LineHeight());
}

int ConsoleView::XOf(const GridRow& row, int index) const
{
    return Margin + Grid().ColumnOf(row, index) * rowPainter_.CellWidth();
}

LogPosition ConsoleView::PositionAt(QPoint point) const
{
    const std::vector<GridRow> rows = VisibleRows();
    if (rows.empty())
        return lines_.End();
    const int index = std::clamp((point.y() - Margin) / rowPainter_.LineHeight(), 0, int(rows.size()) - 1);
    const GridRow& row = rows[std::size_t(index)];
    const int x = point.x() + horizontalScrollBar()->value() - Margin;
    return {row.line, Grid().IndexAtX(row, x, rowPainter_.CellWidth())};
}

void ConsoleView::PresentFrame()
{
    UpdateScrollBars();
    if (std::exchange(followCaret_, false))
        EnsureCaretVisible();
    viewport()->update();
    textEvents_.Present();
}

void ConsoleView::UpdateScrollBars()
{
    // The vertical bar counts lines; the last one may come as far up as still fills the view.
    const int lastFirst = Grid().FirstLineFitting(lines_.ShownLines(), 0, RowsFitting());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::min(lastFirst, lines_.ShownLines() - 1));
    vertical->setPageStep(RowsFitting());
    vertical->setSingleStep(1);

    const int cellWidth = rowPainter_.CellWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    const int contentWidth = wordWrap_ ? 0 : 2 * Margin + (lines_.WidestLine() + 1) * cellWidth;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(cellWidth);
}

void ConsoleView::EnsureCaretVisible()
{
    const core::ConsoleGrid grid = Grid();
    QScrollBar* vertical = verticalScrollBar();
    const std::vector<GridRow> caretLine = grid.RowsOf(caret_.line);
    const int caretRow = std::max(0, core::ConsoleGrid::RowHolding(caretLine, caret_));
    if (caret_.line < vertical->value()) {
        vertical->setValue(caret_.line);
    } else {
        // The lowest first line that still shows the caret's row.
        const int first = grid.FirstLineFitting(caret_.line, caretRow + 1, RowsFitting());
        if (vertical->value() < first)
            vertical->setValue(first);
    }

    if (wordWrap_)
        return;
    const int cellWidth = rowPainter_.CellWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = XOf(caretLine.front(), caret_.column);
    if (x - Margin < horizontal->value())
        horizontal->setValue(x - Margin);
    else if (x + cellWidth > horizontal->value() + viewport()->width())
        horizontal->setValue(x + cellWidth + Margin - viewport()->width());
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
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));

    const int xOffset = horizontalScrollBar()->value();
    const int cellWidth = rowPainter_.CellWidth();
    const int lineHeight = rowPainter_.LineHeight();
    const int firstColumn = std::max(0, (xOffset - Margin) / cellWidth);
    const int lastColumn = (xOffset + viewport()->width()) / cellWidth + 1;
    const std::vector<GridRow> rows = VisibleRows();

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = rows[i];
        const int top = Margin + int(i) * lineHeight;
        PaintSelection(painter, row, top);
        const std::string_view text = std::string_view(lines_.Line(row.line))
                                          .substr(std::size_t(row.start), std::size_t(row.end - row.start));
        painter.setPen(palette().color(QPalette::Text));
        rowPainter_.Paint(painter, text, Margin - xOffset, top, firstColumn, lastColumn);
    }

    if (hasFocus() && caretShown_) {
        const int at = core::ConsoleGrid::RowHolding(rows, caret_);
        if (at >= 0) {
            const GridRow& row = rows[std::size_t(at)];
            painter.fillRect(
                QRect(XOf(row, caret_.column) - xOffset, Margin + at * lineHeight, 1, lineHeight),
                palette().color(QPalette::Text));
        }
    }
}

void ConsoleView::PaintSelection(QPainter& painter, const GridRow& row, int top) const
{
    const LogPosition start = std::min(anchor_, caret_);
    const LogPosition end = std::max(anchor_, caret_);
    if (!HasSelection() || row.line < start.line || row.line > end.line)
        return;
    const int from = row.line == start.line ? std::max(start.column, row.start) : row.start;
    // A row the selection runs past takes one more cell, for its line break.
    const bool toEnd = row.line != end.line || end.column > row.end;
    const int to = toEnd ? row.end : end.column;
    if (from > to)
        return;
    const int xOffset = horizontalScrollBar()->value();
    const int left = XOf(row, from) - xOffset;
    const int right = XOf(row, to) - xOffset + (toEnd ? rowPainter_.CellWidth() : 0);
    painter.fillRect(QRect(left, top, right - left, rowPainter_.LineHeight()),
                     palette().color(QPalette::Highlight));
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
    rowPainter_.SetFont(font());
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
