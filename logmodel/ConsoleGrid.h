#pragma once

// LogLines laid out as the console view shows them: one column per character, a tab running to the next
// tab stop, long lines optionally wrapped at blanks into several visual rows. Also where each caret
// motion leads. Columns and rows only; the view scales them by its cell and line size.

#include "logmodel/LogLines.h"

#include <climits>
#include <vector>

namespace logmodel {

/// A visual row: the characters [start, end) of one line.
struct GridRow {
    int line = 0;
    int start = 0;
    int end = 0;

    friend bool operator==(const GridRow&, const GridRow&) = default;
};

/// A stretch of text, start before end.
struct LogRange {
    LogPosition start;
    LogPosition end;

    friend bool operator==(const LogRange&, const LogRange&) = default;
};

class ConsoleGrid {
public:
    /// The wrap width that keeps every line on one row.
    static constexpr int NoWrap = 0;

    /// Rows hold at most `wrapColumns` columns, breaking after their last blank, or mid-word when a
    /// word is wider than that; a row always holds at least one character. The grid reads `lines` as
    /// they are at each call.
    explicit ConsoleGrid(const LogLines& lines, int wrapColumns = NoWrap);

    /// The rows of a line: one unless it wraps.
    std::vector<GridRow> RowsOf(int line) const;
    /// The rows of whole lines from `firstLine` on, until there are at least `count` or the text ends.
    std::vector<GridRow> RowsFrom(int firstLine, int count) const;
    /// Which of `rows` holds `position`, or -1. At a wrap the caret stands at the start of the next row.
    static int RowHolding(const std::vector<GridRow>& rows, LogPosition position);
    /// The highest first line that still shows `rows` rows from the top of `line` on, in a view of
    /// `fitting` rows: the lines above are taken in while they fit. `line` may be one past the last.
    int FirstLineFitting(int line, int rows, int fitting) const;
    /// Rows from the top of `firstLine` down to the row that holds `at`; negative when `at` lies above.
    /// Counting stops once it reaches `limit` rows. `at` may be the start of the line one past the last.
    int RowsBetween(int firstLine, LogPosition at, int limit = INT_MAX) const;

    /// The columns from the start of `row` to the character at `index`.
    int ColumnOf(const GridRow& row, int index) const;
    /// The index nearest to `column` of `row`: past the middle of a character is after it.
    int IndexAtColumn(const GridRow& row, int column) const;
    /// The index at pixel `x` from the left of `row`, for cells `cellWidth` pixels wide.
    int IndexAtX(const GridRow& row, int x, int cellWidth) const;
    /// The character whose cells hold pixel `x`; past the row's end, its line break, or its last
    /// character when the line wraps on.
    int IndexUnderX(const GridRow& row, int x, int cellWidth) const;

    // Caret motion. Positions outside the text are taken as the nearest inside it; none leads out.
    LogPosition NextCharacter(LogPosition from) const;
    LogPosition PreviousCharacter(LogPosition from) const;
    /// The end of the word at or after `from`; a line's end goes on to the next line.
    LogPosition WordEnd(LogPosition from) const;
    /// The start of the word at or before `from`; a line's start goes back to the previous line.
    LogPosition WordStart(LogPosition from) const;
    LogPosition LineStart(LogPosition from) const;
    LogPosition LineEnd(LogPosition from) const;
    LogPosition DocumentStart() const { return {}; }
    LogPosition DocumentEnd() const { return lines_.End(); }
    /// `rows` visual rows down (up when negative), at the column nearest to the one left; the first and
    /// last rows go no further.
    LogPosition RowsAway(LogPosition from, int rows) const;
    /// The run of non-blanks around `at`, empty between two blanks.
    LogRange WordAround(LogPosition at) const;

private:
    template <typename PastMiddle> int IndexWhere(const GridRow& row, PastMiddle pastMiddle) const;

    const LogLines& lines_;
    int wrapColumns_;
};

} // namespace logmodel
