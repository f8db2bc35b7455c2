#pragma once

// Character offsets into the text of LogLines as a screen reader counts them: lines joined by one break
// each, every byte one character. Where each line starts is a prefix sum built at the first question
// after a change, so the many questions asked about one state of the text cost one pass over its lines,
// and none builds the text itself.

#include "logmodel/LogLines.h"

#include <cstdint>
#include <vector>

namespace logmodel {

class LogOffsets {
public:
    /// Reads `lines` as they are at each call; `lines` outlives this.
    explicit LogOffsets(const LogLines& lines) : lines_(lines) {}

    /// Characters in the text, the line breaks included.
    int Length() const;
    /// The offset of `position`, taken as the nearest position inside the text.
    int OffsetOf(LogPosition position) const;
    /// The position at `offset`, clamped to the text; the offset of a line break is its line's end.
    LogPosition PositionOf(int offset) const;

    /// For a change the revision does not show: the lines were replaced by another text as a whole.
    void Invalidate() { built_ = false; }

private:
    void Refresh() const;

    const LogLines& lines_;
    // starts_[i] is where line i starts; one more entry holds the length plus one.
    mutable std::vector<int> starts_;
    mutable std::uint64_t revision_ = 0;
    mutable bool built_ = false;
};

} // namespace logmodel
