// Drawing the console view: only the rows the paint event asks for, each with the document's marks, the
// selection, the document's matches, its text and, while the gutter shows, its entry's time.

#include "console/ConsoleView.h"

#include "console/ArrivalTime.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace console {

using logmodel::GridRow;
using logmodel::LogPosition;

namespace {

// Matches stand out on the view's own colours, the one gone to more than the others.
QColor MatchColour(const QPalette& palette, bool current)
{
    QColor colour = current ? QColor(255, 140, 0) : QColor(255, 215, 0);
    colour.setAlpha(palette.color(QPalette::Base).lightness() < 128 ? 110 : 150);
    return colour;
}

// A marked line stands out on the view's own colours and keeps its text as readable: dark red under
// light text, pale red under dark text.
QColor LineMarkColour(const QPalette& palette)
{
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(110, 16, 16) : QColor(255, 214, 214);
}

} // namespace

void ConsoleView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Base));

    const int xOffset = horizontalScrollBar()->value();
    const int cellWidth = rowPainter_.CellWidth();
    const int lineHeight = rowPainter_.LineHeight();
    const int firstColumn = std::max(0, (xOffset - Margin) / cellWidth);
    const int lastColumn = (xOffset + viewport()->width()) / cellWidth + 1;
    const std::vector<GridRow> rows = VisibleRows();

    // The text stays right of the gutter, however far it is scrolled.
    painter.setClipRect(QRect(TextLeft() - Margin, 0, viewport()->width(), viewport()->height()) & dirty);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = rows[i];
        const int top = Margin + int(i) * lineHeight;
        if (top >= dirty.bottom() + 1 || top + lineHeight <= dirty.top())
            continue;
        PaintLineMark(painter, row, top);
        PaintSelection(painter, row, top);
        PaintMarkedStretches(painter, row, top);
        PaintMatches(painter, row, top);
        const std::string_view text = std::string_view(Lines().Line(row.line))
                                          .substr(std::size_t(row.start), std::size_t(row.end - row.start));
        painter.setPen(palette().color(QPalette::Text));
        rowPainter_.Paint(painter, text, TextLeft() - xOffset, top, firstColumn, lastColumn);
    }

    if (hasFocus() && caretShown_) {
        const int at = logmodel::ConsoleGrid::RowHolding(rows, caret_);
        if (at >= 0) {
            const GridRow& row = rows[std::size_t(at)];
            painter.fillRect(
                QRect(XOf(row, caret_.column) - xOffset, Margin + at * lineHeight, 1, lineHeight),
                palette().color(QPalette::Text));
        }
    }

    if (!timeGutter_)
        return;
    painter.setClipRect(QRect(0, 0, TextLeft() - Margin, viewport()->height()) & dirty);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int top = Margin + int(i) * lineHeight;
        if (top < dirty.bottom() + 1 && top + lineHeight > dirty.top())
            PaintTime(painter, rows[i], top);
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

void ConsoleView::PaintMatches(QPainter& painter, const GridRow& row, int top) const
{
    const std::int64_t id = Lines().LineId(row.line);
    const logmodel::LineSearch& find = document_->Find();
    const auto& matches = find.Matches();
    const int xOffset = horizontalScrollBar()->value();
    for (int i = find.FirstOnOrAfter(id); i < int(matches.size()) && matches[std::size_t(i)].lineId == id;
         ++i) {
        const logmodel::LineMatch& match = matches[std::size_t(i)];
        const int from = std::max(match.column, row.start);
        const int to = std::min(match.column + match.length, row.end);
        if (from >= to)
            continue;
        const int left = XOf(row, from) - xOffset;
        painter.fillRect(QRect(left, top, XOf(row, to) - xOffset - left, rowPainter_.LineHeight()),
                         MatchColour(palette(), IsCurrentMatch(match)));
    }
}

void ConsoleView::PaintLineMark(QPainter& painter, const GridRow& row, int top) const
{
    const logmodel::LineMarks& marks = document_->Marks();
    if (marks.Marks().empty() || !marks.IsLineMarked(Lines().LineId(row.line)))
        return;
    const int left = TextLeft() - Margin;
    painter.fillRect(QRect(left, top, viewport()->width() - left, rowPainter_.LineHeight()),
                     LineMarkColour(palette()));
}

void ConsoleView::PaintMarkedStretches(QPainter& painter, const GridRow& row, int top) const
{
    const std::int64_t id = Lines().LineId(row.line);
    const logmodel::LineMarks& lineMarks = document_->Marks();
    const auto& marks = lineMarks.Marks();
    const int xOffset = horizontalScrollBar()->value();
    for (int i = lineMarks.FirstOnOrAfter(id); i < int(marks.size()) && marks[std::size_t(i)].lineId == id;
         ++i) {
        const logmodel::LineMark& mark = marks[std::size_t(i)];
        const int from = std::max(mark.column, row.start);
        const int to = std::min(mark.column + mark.length, row.end);
        if (mark.wholeLine || from >= to)
            continue;
        const int left = XOf(row, from) - xOffset;
        painter.fillRect(QRect(left, top, XOf(row, to) - xOffset - left, rowPainter_.LineHeight()),
                         MatchColour(palette(), false));
    }
}

void ConsoleView::PaintTime(QPainter& painter, const GridRow& row, int top) const
{
    const std::int64_t time = Lines().Time(row.line);
    // An entry's time stands by its first row only.
    if (time == logmodel::LogLines::NoTime || row.start != 0)
        return;
    const QString text = LocalTimeText(time);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    rowPainter_.Paint(painter, text.toStdString(), Margin, top, 0, TimeColumns);
}

} // namespace console
