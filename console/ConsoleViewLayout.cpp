// Where the console view's text lies on screen: the grid at the view's width, the rows in view, the
// place of each character, and the scroll bars that move over it. Row geometry is the grid's
// (ConsoleGrid::RowsBetween); everything here that counts rows goes through RowsFromTop.

#include "console/ConsoleView.h"

#include "console/ArrivalTime.h"

#include <QScrollBar>

#include <algorithm>

namespace console {

using logmodel::GridRow;
using logmodel::LogPosition;

logmodel::ConsoleGrid ConsoleView::Grid() const
{
    return logmodel::ConsoleGrid(Lines(), wordWrap_ ? WrapColumns() : logmodel::ConsoleGrid::NoWrap);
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

int ConsoleView::RowsFromTop(LogPosition at, int limit) const
{
    return Grid().RowsBetween(verticalScrollBar()->value(), at, limit);
}

int ConsoleView::XOf(const GridRow& row, int index) const
{
    return TextLeft() + Grid().ColumnOf(row, index) * rowPainter_.CellWidth();
}

LogPosition ConsoleView::PositionAt(QPoint point) const
{
    const std::vector<GridRow> rows = VisibleRows();
    if (rows.empty())
        return Lines().End();
    const int index = std::clamp((point.y() - Margin) / rowPainter_.LineHeight(), 0, int(rows.size()) - 1);
    const GridRow& row = rows[std::size_t(index)];
    const int x = std::max(0, point.x() + horizontalScrollBar()->value() - TextLeft());
    return {row.line, Grid().IndexAtX(row, x, rowPainter_.CellWidth())};
}

QRect ConsoleView::CharacterRect(LogPosition at) const
{
    at = Lines().Clamp(at);
    const std::vector<GridRow> rows = Grid().RowsOf(at.line);
    const GridRow& row = rows[std::size_t(std::max(0, logmodel::ConsoleGrid::RowHolding(rows, at)))];
    const int lineHeight = rowPainter_.LineHeight();
    const int left = XOf(row, at.column) - horizontalScrollBar()->value();
    // A tab takes the cells to the next tab stop; a line break, one.
    const bool inLine = at.column < int(Lines().Line(at.line).size());
    const int width = inLine ? XOf(row, at.column + 1) - XOf(row, at.column) : rowPainter_.CellWidth();
    return QRect(left, Margin + RowsFromTop(at) * lineHeight, width, lineHeight);
}

std::optional<LogPosition> ConsoleView::CharacterAt(QPoint point) const
{
    if (!viewport()->rect().contains(point) || point.y() < Margin)
        return std::nullopt;
    const std::vector<GridRow> rows = VisibleRows();
    const std::size_t index = std::size_t((point.y() - Margin) / rowPainter_.LineHeight());
    if (index >= rows.size())
        return std::nullopt;
    const GridRow& row = rows[index];
    const int x = std::max(0, point.x() + horizontalScrollBar()->value() - TextLeft());
    return LogPosition{row.line, Grid().IndexUnderX(row, x, rowPainter_.CellWidth())};
}

void ConsoleView::UpdateScrollBars()
{
    // The vertical bar counts lines; the last one may come as far up as still fills the view.
    const logmodel::LogLines& lines = Lines();
    const int lastFirst = Grid().FirstLineFitting(lines.ShownLines(), 0, RowsFitting());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::min(lastFirst, lines.ShownLines() - 1));
    vertical->setPageStep(RowsFitting());
    vertical->setSingleStep(1);

    const int cellWidth = rowPainter_.CellWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    const int contentWidth = wordWrap_ ? 0 : TextLeft() + Margin + (lines.WidestLine() + 1) * cellWidth;
    horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(cellWidth);
}

void ConsoleView::EnsureVisible(LogPosition at)
{
    at = Lines().Clamp(at);
    const logmodel::ConsoleGrid grid = Grid();
    QScrollBar* vertical = verticalScrollBar();
    const std::vector<GridRow> rows = grid.RowsOf(at.line);
    const int row = std::max(0, logmodel::ConsoleGrid::RowHolding(rows, at));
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

} // namespace console
