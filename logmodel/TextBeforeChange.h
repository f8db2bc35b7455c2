#pragma once

// The text as it was before a change, read through the text as it is and what the change took away: for
// telling a screen reader, after the change, what it had not yet been told of the text before it.

#include "logmodel/LogChange.h"
#include "logmodel/LogOffsets.h"

#include <string>

namespace logmodel {

class TextBeforeChange {
public:
    /// `lines` and `offsets` as they are after `change`; they outlive this.
    TextBeforeChange(const LogLines& lines, const LogOffsets& offsets, const LogChange& change);
    /// No change: the text as it is.
    TextBeforeChange(const LogLines& lines, const LogOffsets& offsets);

    LogPosition End() const;
    /// The text between two positions, lines joined by "\n".
    std::string Slice(LogPosition from, LogPosition to) const;
    /// Characters before `position`, a line break counting one.
    int OffsetOf(LogPosition position) const;

private:
    /// Where `position`, at or after the end of what went, is now.
    LogPosition Now(LogPosition position) const;
    /// Characters that came ahead of what followed what went: none for an append, whose entry comes last.
    int InsertedAhead() const;
    /// Characters of what went before `position`, which lies inside it.
    int IntoRemoved(LogPosition position) const;
    /// What went between two positions inside it, lines joined by "\n".
    std::string SliceRemoved(LogPosition from, LogPosition to) const;
    /// The characters that went, a line break counting one.
    int RemovedLength() const;

    const LogLines& lines_;
    const LogOffsets& offsets_;
    LogChange change_;
};

} // namespace logmodel
