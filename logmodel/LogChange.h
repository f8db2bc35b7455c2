#pragma once

// The changes made to the text of LogLines, each described as it is told once made: what went and where,
// what came in its place, and who made it. What went is kept as text, since the lines no longer hold it:
// the strings of the lines that went whole are moved out, not copied, as the log trims a line with
// nearly every datagram.

#include "logmodel/LogLines.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace logmodel {

struct LogChange {
    enum class Kind : std::uint8_t {
        /// An entry appended at the end, after first lines went from the top to make room.
        Appended,
        /// Text inserted at the very start.
        InsertedAtTop,
        /// Whole entries removed from the bottom.
        TrimmedAtBottom,
        /// A stretch replaced by other text, as the operator edits.
        Edited,
        /// The whole text replaced by another.
        Reset,
    };

    Kind kind = Kind::Edited;
    /// Typed, pasted, cut or deleted by the operator; not the program's own.
    bool byOperator = false;
    /// What went: the text between these positions of the text as it was; for an append, the lines
    /// trimmed from the top.
    LogPosition removedFrom;
    LogPosition removedTo;
    /// That text, a piece for each line it touched (none when nothing went): joined by line breaks, the
    /// pieces are what went.
    std::span<const std::string> removed;
    /// What came: the text between these positions of the text as it is now. It starts where what went
    /// started, but for an append, whose entry comes after everything that stayed.
    LogPosition insertedFrom;
    LogPosition insertedTo;
};

/// What went, its pieces joined by `lineBreak`.
std::string Joined(std::span<const std::string> pieces, std::string_view lineBreak = "\n");

// Each makes its change to `lines` and describes it; what went is put in `removed`, which the change
// refers to.

/// LogLines::Append.
LogChange AppendEntry(LogLines& lines, std::string_view entry, std::int64_t time,
                      std::vector<std::string>& removed);
/// LogLines::InsertAtTop.
LogChange InsertEntryAtTop(LogLines& lines, std::string_view entry, std::int64_t time);
/// LogLines::TrimEntriesFromBottom; nothing when no line goes.
std::optional<LogChange> TrimEntriesFromBottom(LogLines& lines, int cap, std::vector<std::string>& removed);
/// The operator's edit: LogLines::Replace.
LogChange EditText(LogLines& lines, LogPosition from, LogPosition to, std::string_view text,
                   std::vector<std::string>& removed);
/// Another text in place of the whole; no line keeps a time.
LogChange ResetText(LogLines& lines, std::string_view text, std::vector<std::string>& removed);

/// Where `position`, a place in the text before `change`, is in the text after it: it moves with the text
/// around it, and to where the change began when it lay inside what went. A place where text was inserted
/// ends up after it; but the end before an append stays before the entry.
LogPosition PositionAfter(const LogChange& change, LogPosition position);

} // namespace logmodel
