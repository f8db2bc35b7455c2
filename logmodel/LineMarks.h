#pragma once

// Marks laid on the lines of a log: a whole line, or a stretch of one. A mark is held by its line's id,
// so it moves with its line as lines come in at the top or the end, and goes when its line is trimmed
// away; an edit of the operator's moves it with the text around it, and takes it when its text goes.
// Marks can be laid on an entry of several lines as on one text: its lines, each ended by one line
// break (see EntryAsShown in LogLines.h).

#include "logmodel/LogChange.h"
#include "logmodel/LogLines.h"

#include <cstdint>
#include <deque>

namespace logmodel {

struct LineMark {
    std::int64_t lineId = 0;
    /// A stretch of `length` characters from `column`; or, when `wholeLine`, the whole line.
    int column = 0;
    int length = 0;
    bool wholeLine = false;

    friend bool operator==(const LineMark&, const LineMark&) = default;
};

/// A stretch of a text: its first character and how many it takes.
struct TextStretch {
    int start = 0;
    int length = 0;

    friend bool operator==(const TextStretch&, const TextStretch&) = default;
};

class LineMarks {
public:
    /// Marks the line at `index` of `lines` whole.
    void MarkLine(const LogLines& lines, int index);
    /// Marks `length` characters of the line at `index` from `column`.
    void MarkStretch(const LogLines& lines, int index, int column, int length);
    /// Marks whole the `count` lines from `index`, but for the empty lines that end them; the first
    /// always.
    void MarkLines(const LogLines& lines, int index, int count);
    /// Marks `stretch` of the text the `count` lines from `index` make, each ended by one line break: a
    /// stretch over a break is marked on each line it takes, the break left out.
    void MarkText(const LogLines& lines, int index, int count, TextStretch stretch);
    void Clear() { marks_.clear(); }

    /// After each change to `lines`, as they are now.
    void Follow(const LogChange& change, const LogLines& lines);

    /// In line order; the marks of a line are together.
    const std::deque<LineMark>& Marks() const { return marks_; }
    /// The index of the first mark on a line with an id of `lineId` or more.
    int FirstOnOrAfter(std::int64_t lineId) const;
    bool IsLineMarked(std::int64_t lineId) const;

private:
    void Insert(const LineMark& mark);
    /// Drops the marks on lines that are no longer there.
    void DropOutside(std::int64_t firstId, std::int64_t endId);

    std::deque<LineMark> marks_;
};

} // namespace logmodel
