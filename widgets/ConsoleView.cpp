// The view's text, layout, scrolling and frames. Drawing is in ConsoleViewPaint.cpp, the operator's keys
// and mouse in ConsoleViewInput.cpp, finding in ConsoleViewFind.cpp and saving in ConsoleViewSave.cpp.

#include "widgets/ConsoleView.h"

#include "widgets/ArrivalTime.h"
#include "widgets/ConsoleAccessible.h"
#include "widgets/FeedText.h"
#include "widgets/SteadyScrollBar.h"

#include <QApplication>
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
    CreateActions();
    InstallConsoleAccessible();
}

void ConsoleView::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    RepaintAll();
}

void ConsoleView::Append(std::string_view entry, std::int64_t time)
{
    textEvents_.Appending();
    lines_.Append(entry, time);
    // The caret follows every append: a selection of the operator's is given up.
    if (HasSelection())
        repaintAll_ = true;
    caret_ = anchor_ = lines_.End();
    followCaret_ = true;
    frame_.Request();
}

void ConsoleView::InsertAtTop(std::string_view text, std::int64_t time)
{
    textEvents_.InsertingAtTop();
    const int added = lines_.InsertAtTop(text, time);
    // Where the text that was first now starts: after the entry's last break.
    const std::size_t lastBreak = text.find_last_of("\r\n");
    const int column = int(lastBreak == std::string_view::npos ? text.size() : text.size() - lastBreak - 1);
    textEvents_.InsertedAtTop({added, column});
    if (bottomCap_ > 0)
        TrimBottom();
    // The operator's caret, selection and view stay with the text they were on.
    for (LogPosition* position : {&caret_, &anchor_})
        *position = lines_.Clamp({position->line + added, position->column});
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() > 0) {
        presenting_ = true;
        vertical->setMaximum(vertical->maximum() + added);
        vertical->setValue(vertical->value() + added);
        presenting_ = false;
    }
    frame_.Request();
}

void ConsoleView::TrimBottom()
{
    const auto [first, end] = lines_.BottomTrimRange(bottomCap_);
    if (first >= end)
        return;
    textEvents_.Replacing({first, 0}, lines_.Clamp({end, 0}));
    lines_.TrimEntriesFromBottom(bottomCap_);
    textEvents_.Replaced({first, 0});
}

QString ConsoleView::toPlainText() const
{
    return ForMultiLineView(lines_.Text("\n"));
}

void ConsoleView::setPlainText(const QString& text)
{
    textEvents_.Replacing({}, lines_.End());
    lines_ = core::LogLines(EncodeWindows1252(text));
    ++resets_;
    search_.Invalidate();
    caret_ = anchor_ = {};
    textEvents_.Replaced(lines_.End());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    RepaintAll();
}

QString ConsoleView::SelectedText() const
{
    return TextBetween(anchor_, caret_);
}

void ConsoleView::SelectAll()
{
    anchor_ = {};
    caret_ = lines_.End();
    RepaintAll();
    textEvents_.CaretMoved();
}

void ConsoleView::InsertText(const QString& text)
{
    textEvents_.Replacing(anchor_, caret_);
    caret_ = anchor_ = lines_.Replace(anchor_, caret_, EncodeWindows1252(text));
    textEvents_.Replaced(caret_);
    ChangedByUser();
}

void ConsoleView::SetTimeGutter(bool shown)
{
    if (shown == timeGutter_)
        return;
    timeGutter_ = shown;
    UpdateScrollBars();
    RepaintAll();
}

core::ConsoleGrid ConsoleView::Grid() const
{
    return core::ConsoleGrid(lines_, wordWrap_ ? WrapColumns() : core::ConsoleGrid::NoWrap);
}

int ConsoleView::WrapColumns() const
{
    return std::max(1, (viewport()->width() - Margin - TextLeft()) / rowPainter_.CellWidth());
}

int ConsoleView::GutterWidth() const
{
    return timeGutter_ ? TimeColumns * rowPainter_.CellWidth() : 0;
}

int ConsoleView::TextLeft() const
{
    return Margin + GutterWidth();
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
    return TextLeft() + Grid().ColumnOf(row, index) * rowPainter_.CellWidth();
}

LogPosition ConsoleView::PositionAt(QPoint point) const
{
    const std::vector<GridRow> rows = VisibleRows();
    if (rows.empty())
        return lines_.End();
    const int index = std::clamp((point.y() - Margin) / rowPainter_.LineHeight(), 0, int(rows.size()) - 1);
    const GridRow& row = rows[std::size_t(index)];
    const int x = std::max(0, point.x() + horizontalScrollBar()->value() - TextLeft());
    return {row.line, Grid().IndexAtX(row, x, rowPainter_.CellWidth())};
}

void ConsoleView::PresentFrame()
{
    const Shown before = shown_;
    // The scroll bars move with the text here; what that shows is drawn below, not by scrollContentsBy.
    presenting_ = true;
    UpdateScrollBars();
    if (std::exchange(followCaret_, false))
        EnsureCaretVisible();
    presenting_ = false;
    UpdateSearch();
    RepaintChanges(before, NowShown());
    textEvents_.Present();
}

ConsoleView::Shown ConsoleView::NowShown() const
{
    return {lines_.LineId(verticalScrollBar()->value()),
            lines_.FirstLineId() + lines_.ShownLines(),
            lines_.EditRevision(),
            resets_,
            horizontalScrollBar()->value(),
            viewport()->size()};
}

void ConsoleView::RepaintAll()
{
    repaintAll_ = false;
    shown_ = NowShown();
    viewport()->update();
}

std::optional<int> ConsoleView::RowTop(std::int64_t id, std::int64_t topId) const
{
    if (id <= topId)
        return Margin;
    const int height = viewport()->height();
    const int lineHeight = rowPainter_.LineHeight();
    if (!wordWrap_) {
        const std::int64_t top = Margin + (id - topId) * lineHeight;
        return top < height ? std::optional<int>(int(top)) : std::nullopt;
    }
    const core::ConsoleGrid grid = Grid();
    int top = Margin;
    for (std::int64_t line = topId; line < id; ++line) {
        top += int(grid.RowsOf(int(line - lines_.FirstLineId())).size()) * lineHeight;
        if (top >= height)
            return std::nullopt;
    }
    return top;
}

void ConsoleView::RepaintChanges(const Shown& before, const Shown& now)
{
    shown_ = now;
    const bool sameLayout = before.editRevision == now.editRevision && before.resets == now.resets &&
                            before.horizontal == now.horizontal && before.size == now.size;
    if (repaintAll_ || !sameLayout) {
        RepaintAll();
        return;
    }
    // How far what was on screen moved up: whole rows, as long as the lines in between are still there.
    const int lineHeight = rowPainter_.LineHeight();
    int moved = 0;
    if (now.topId != before.topId) {
        if (!wordWrap_) {
            moved = int(std::clamp<std::int64_t>(now.topId - before.topId, -100000, 100000)) * lineHeight;
        } else if (now.topId < before.topId && before.topId <= now.endId) {
            const std::optional<int> oldTop = RowTop(before.topId, now.topId);
            moved = oldTop ? -(*oldTop - Margin) : -viewport()->height();
        } else {
            RepaintAll();
            return;
        }
    }
    const QRect text(0, Margin, viewport()->width(), viewport()->height() - Margin);
    if (std::abs(moved) >= text.height()) {
        RepaintAll();
        return;
    }
    if (moved != 0)
        viewport()->scroll(0, -moved, text);
    // The line an append may have filled, and whatever came or went below it.
    if (const std::optional<int> top = RowTop(std::min(before.endId, now.endId) - 1, now.topId))
        viewport()->update(QRect(0, *top, viewport()->width(), viewport()->height() - *top));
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
    const int contentWidth = wordWrap_ ? 0 : TextLeft() + Margin + (lines_.WidestLine() + 1) * cellWidth;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(cellWidth);
}

void ConsoleView::EnsureVisible(LogPosition at)
{
    const core::ConsoleGrid grid = Grid();
    QScrollBar* vertical = verticalScrollBar();
    const std::vector<GridRow> rows = grid.RowsOf(at.line);
    const int row = std::max(0, core::ConsoleGrid::RowHolding(rows, at));
    if (at.line < vertical->value()) {
        vertical->setValue(at.line);
    } else {
        // The lowest first line that still shows the row.
        const int first = grid.FirstLineFitting(at.line, row + 1, RowsFitting());
        if (vertical->value() < first)
            vertical->setValue(first);
    }

    if (wordWrap_)
        return;
    const int cellWidth = rowPainter_.CellWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = XOf(rows.front(), at.column) - TextLeft();
    const int width = viewport()->width() - TextLeft();
    if (x < horizontal->value())
        horizontal->setValue(x);
    else if (x + cellWidth > horizontal->value() + width)
        horizontal->setValue(x + cellWidth + Margin - width);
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

void ConsoleView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceFindBar();
    RepaintAll();
}

void ConsoleView::scrollContentsBy(int, int)
{
    if (!presenting_)
        RepaintAll();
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
    RepaintAll();
}

void ConsoleView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update();
}

} // namespace widgets
