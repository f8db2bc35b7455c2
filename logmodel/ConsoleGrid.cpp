#include "logmodel/ConsoleGrid.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace logmodel {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

ConsoleGrid::ConsoleGrid(const LogLines& lines, int wrapColumns) : lines_(lines), wrapColumns_(wrapColumns) {}

std::vector<GridRow> ConsoleGrid::RowsOf(int line) const
{
    const std::string& text = lines_.Line(line);
    const int length = int(text.size());
    if (wrapColumns_ <= NoWrap)
        return {{line, 0, length}};

    // Greedy: a row takes characters while they fit, then ends after the last blank it took.
    std::vector<GridRow> rows;
    int start = 0;
    for (;;) {
        int column = 0;
        int index = start;
        int afterBlank = -1;
        while (index < length) {
            const int next = NextColumn(text[std::size_t(index)], column);
            if (next > wrapColumns_ && index > start)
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

std::vector<GridRow> ConsoleGrid::RowsFrom(int firstLine, int count) const
{
    std::vector<GridRow> rows;
    for (int line = std::max(0, firstLine); line < lines_.ShownLines() && int(rows.size()) < count; ++line) {
        const std::vector<GridRow> more = RowsOf(line);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

int ConsoleGrid::RowHolding(const std::vector<GridRow>& rows, LogPosition position)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GridRow& row = rows[i];
        const bool lastOfLine = i + 1 == rows.size() || rows[i + 1].line != row.line;
        if (row.line == position.line && position.column >= row.start &&
            (position.column < row.end || lastOfLine))
            return int(i);
    }
    return -1;
}

int ConsoleGrid::FirstLineFitting(int line, int rows, int fitting) const
{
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

int ConsoleGrid::RowsBetween(int firstLine, LogPosition at, int limit) const
{
    if (wrapColumns_ <= NoWrap)
        return at.line - firstLine;
    // Wrapped lines take as many rows as they wrap into. A line's start is on its first row.
    int count = at.column == 0 ? 0 : std::max(0, RowHolding(RowsOf(at.line), at));
    for (int line = firstLine; line < at.line && count < limit; ++line)
        count += int(RowsOf(line).size());
    for (int line = at.line; line < firstLine && -count < limit; ++line)
        count -= int(RowsOf(line).size());
    return count;
}

int ConsoleGrid::ColumnOf(const GridRow& row, int index) const
{
    return DisplayColumns(std::string_view(lines_.Line(row.line))
                              .substr(std::size_t(row.start), std::size_t(std::max(0, index - row.start))));
}

template <typename PastMiddle> int ConsoleGrid::IndexWhere(const GridRow& row, PastMiddle pastMiddle) const
{
    const std::string& text = lines_.Line(row.line);
    int column = 0;
    int index = row.start;
    while (index < row.end) {
        const int next = NextColumn(text[std::size_t(index)], column);
        if (!pastMiddle(column, next))
            break;
        column = next;
        ++index;
    }
    // The end of a wrapped row is the start of the next one; stay on this one.
    if (index == row.end && row.end < int(text.size()) && index > row.start)
        --index;
    return index;
}

int ConsoleGrid::IndexAtColumn(const GridRow& row, int column) const
{
    return IndexWhere(row, [column](int left, int right) { return 2 * column >= left + right; });
}

int ConsoleGrid::IndexAtX(const GridRow& row, int x, int cellWidth) const
{
    return IndexWhere(row,
                      [x, cellWidth](int left, int right) { return x >= (left + right) * cellWidth / 2; });
}

int ConsoleGrid::IndexUnderX(const GridRow& row, int x, int cellWidth) const
{
    return IndexWhere(row, [x, cellWidth](int, int right) { return x >= right * cellWidth; });
}

LogPosition ConsoleGrid::NextCharacter(LogPosition from) const
{
    from = lines_.Clamp(from);
    if (from.column < int(lines_.Line(from.line).size()))
        return {from.line, from.column + 1};
    if (from.line + 1 < lines_.ShownLines())
        return {from.line + 1, 0};
    return from;
}

LogPosition ConsoleGrid::PreviousCharacter(LogPosition from) const
{
    from = lines_.Clamp(from);
    if (from.column > 0)
        return {from.line, from.column - 1};
    if (from.line > 0)
        return {from.line - 1, int(lines_.Line(from.line - 1).size())};
    return from;
}

LogPosition ConsoleGrid::WordEnd(LogPosition from) const
{
    from = lines_.Clamp(from);
    const std::string& line = lines_.Line(from.line);
    int column = from.column;
    while (column < int(line.size()) && IsBlank(line[std::size_t(column)]))
        ++column;
    while (column < int(line.size()) && !IsBlank(line[std::size_t(column)]))
        ++column;
    return column == from.column ? NextCharacter(from) : LogPosition{from.line, column};
}

LogPosition ConsoleGrid::WordStart(LogPosition from) const
{
    from = lines_.Clamp(from);
    const std::string& line = lines_.Line(from.line);
    int column = from.column;
    while (column > 0 && IsBlank(line[std::size_t(column - 1)]))
        --column;
    while (column > 0 && !IsBlank(line[std::size_t(column - 1)]))
        --column;
    return column == from.column ? PreviousCharacter(from) : LogPosition{from.line, column};
}

LogPosition ConsoleGrid::LineStart(LogPosition from) const
{
    return {lines_.Clamp(from).line, 0};
}

LogPosition ConsoleGrid::LineEnd(LogPosition from) const
{
    const int line = lines_.Clamp(from).line;
    return {line, int(lines_.Line(line).size())};
}

LogPosition ConsoleGrid::RowsAway(LogPosition from, int rows) const
{
    from = lines_.Clamp(from);
    std::vector<GridRow> line = RowsOf(from.line);
    int row = std::max(0, RowHolding(line, from));
    const int column = ColumnOf(line[std::size_t(row)], from.column);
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
    const GridRow& target = line[std::size_t(row)];
    return {target.line, IndexAtColumn(target, column)};
}

LogRange ConsoleGrid::WordAround(LogPosition at) const
{
    at = lines_.Clamp(at);
    const std::string& line = lines_.Line(at.line);
    int start = at.column;
    int end = at.column;
    while (start > 0 && !IsBlank(line[std::size_t(start - 1)]))
        --start;
    while (end < int(line.size()) && !IsBlank(line[std::size_t(end)]))
        ++end;
    return {{at.line, start}, {at.line, end}};
}

} // namespace logmodel
