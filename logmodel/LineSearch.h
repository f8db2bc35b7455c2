#pragma once

// Every occurrence of a pattern in the lines of a log, kept current while the log changes: when lines
// are only appended, inserted at the top or trimmed, just the new lines are searched, and a match moves
// with its line (it is held by the line's id) or goes when its line is trimmed away.

#include "logmodel/LogLines.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace logmodel {

struct LineMatch {
    std::int64_t lineId = 0;
    int column = 0;
    int length = 0;

    friend bool operator==(const LineMatch&, const LineMatch&) = default;
};

class LineSearch {
public:
    /// An empty pattern finds nothing.
    void SetPattern(std::string_view pattern, bool matchCase);
    const std::string& Pattern() const { return pattern_; }
    bool MatchCase() const { return matchCase_; }

    /// Brings the matches up to date with `lines`.
    void Update(const LogLines& lines);
    /// The next Update searches everything: the text was replaced as a whole.
    void Invalidate() { searched_ = false; }

    /// In text order; within a line they never overlap.
    const std::deque<LineMatch>& Matches() const { return matches_; }
    /// The first match that starts at or after `position` (or, `backwards`, the last one that starts
    /// before it), going round at the end; -1 when there is none.
    int Next(const LogLines& lines, LogPosition position, bool backwards) const;
    /// The index of the first match on a line with an id of `lineId` or more.
    int FirstOnOrAfter(std::int64_t lineId) const;
    /// The index of `match` among the matches, or -1 when it is none of them.
    int IndexOf(const LineMatch& match) const;

private:
    /// The matches on one line, in order.
    void SearchLine(const LogLines& lines, int index, std::deque<LineMatch>& into) const;

    std::string pattern_;
    std::string folded_;
    bool matchCase_ = false;
    std::deque<LineMatch> matches_;
    bool searched_ = false;
    std::uint64_t editRevision_ = 0;
    std::uint64_t bottomTrims_ = 0;
    // The ids of the lines searched: [firstId_, endId_).
    std::int64_t firstId_ = 0;
    std::int64_t endId_ = 0;
};

} // namespace logmodel
