// The console view's frames: at each, the scroll bars and the caret follow the text, the match gone to
// follows the matches, what changed is drawn (by moving what is on screen and drawing just the new rows
// where it can, then the rows of lines whose marks changed) and a screen reader is told what was
// gathered.

#include "console/ConsoleView.h"

#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace console {

void ConsoleView::PresentFrame()
{
    const Shown before = shown_;
    // The scroll bars move with the text here; what that shows is drawn below, not by scrollContentsBy.
    presenting_ = true;
    UpdateScrollBars();
    if (std::exchange(followCaret_, false))
        EnsureCaretVisible();
    presenting_ = false;
    FollowMatches();
    RepaintChanges(before, NowShown());
    RepaintMarkedLines();
    textEvents_.Present();
}

ConsoleView::Shown ConsoleView::NowShown() const
{
    const logmodel::LogLines& lines = Lines();
    return {lines.LineId(verticalScrollBar()->value()),
            lines.FirstLineId() + lines.ShownLines(),
            lines.EditRevision(),
            resets_,
            horizontalScrollBar()->value(),
            viewport()->size()};
}

void ConsoleView::RepaintAll()
{
    repaintAll_ = false;
    // Every row is drawn from the marks as they are now.
    markedLines_.reset();
    shown_ = NowShown();
    viewport()->update();
}

void ConsoleView::RepaintMarkedLines()
{
    if (!markedLines_)
        return;
    const auto [firstId, endId] = *std::exchange(markedLines_, std::nullopt);
    const logmodel::LogLines& lines = Lines();
    const std::int64_t lastId = lines.LineId(lines.ShownLines() - 1);
    if (endId <= lines.FirstLineId() || firstId > lastId)
        return;
    const std::optional<int> top = RowTop(std::max(firstId, lines.FirstLineId()));
    if (!top)
        return;
    const std::optional<int> bottom = endId <= lastId ? RowTop(endId) : std::nullopt;
    const int height = bottom.value_or(viewport()->height()) - *top;
    if (height > 0)
        viewport()->update(QRect(0, *top, viewport()->width(), height));
}

std::optional<int> ConsoleView::RowTop(std::int64_t id) const
{
    const logmodel::LogLines& lines = Lines();
    const int line = int(id - lines.FirstLineId());
    if (line <= verticalScrollBar()->value())
        return Margin;
    // Rows that start inside the view.
    const int lineHeight = rowPainter_.LineHeight();
    const int inView = (viewport()->height() - Margin + lineHeight - 1) / lineHeight;
    const int rows = RowsFromTop({line, 0}, inView);
    return rows < inView ? std::optional<int>(Margin + rows * lineHeight) : std::nullopt;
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
            const std::optional<int> oldTop = RowTop(before.topId);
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
    if (const std::optional<int> top = RowTop(std::min(before.endId, now.endId) - 1))
        viewport()->update(QRect(0, *top, viewport()->width(), viewport()->height() - *top));
}

} // namespace console
