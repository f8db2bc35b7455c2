#include "console/ConsoleDocument.h"

#include <utility>

namespace console {

namespace {

// Room kept for what the next change takes away: a few lines, not a whole text.
constexpr std::size_t kRemovedRoom = 64;

} // namespace

ConsoleDocument::ConsoleDocument(QObject* parent) : QObject(parent) {}

void ConsoleDocument::SetText(std::string_view text)
{
    const logmodel::LogChange change = logmodel::ResetText(lines_, text, removed_);
    // The new text counts its revisions afresh.
    offsets_.Invalidate();
    Tell(change);
}

logmodel::LogPosition ConsoleDocument::Edit(logmodel::LogPosition from, logmodel::LogPosition to,
                                            std::string_view text)
{
    const logmodel::LogChange change = logmodel::EditText(lines_, from, to, text, removed_);
    Tell(change);
    return change.insertedTo;
}

EntryLines ConsoleDocument::AppendEntry(std::string_view entry, std::int64_t time)
{
    const logmodel::LogChange change = logmodel::AppendEntry(lines_, entry, time, removed_);
    // The entry takes the empty last line, and a new empty line follows it; or it follows typed text on
    // a line of its own, and ends the text.
    const bool afterTyped = change.insertedFrom.column > 0;
    const int firstLine = change.insertedFrom.line + (afterTyped ? 1 : 0);
    const EntryLines lines{lines_.LineId(firstLine),
                           change.insertedTo.line - firstLine + (afterTyped ? 1 : 0)};
    Tell(change);
    return lines;
}

EntryLines ConsoleDocument::InsertEntryAtTop(std::string_view entry, std::int64_t time)
{
    const logmodel::LogChange change = logmodel::InsertEntryAtTop(lines_, entry, time);
    // What follows the entry's last break is the line that was first.
    const EntryLines lines{lines_.FirstLineId(), change.insertedTo.line};
    Tell(change);
    return lines;
}

void ConsoleDocument::ReplaceText(logmodel::LogPosition from, logmodel::LogPosition to, std::string_view text)
{
    logmodel::LogChange change = logmodel::EditText(lines_, from, to, text, removed_);
    change.byOperator = false;
    Tell(change);
}

void ConsoleDocument::TrimEntriesFromBottom(int cap)
{
    if (const std::optional<logmodel::LogChange> change =
            logmodel::TrimEntriesFromBottom(lines_, cap, removed_))
        Tell(*change);
}

void ConsoleDocument::MarkEntry(const EntryLines& entry, std::span<const logmodel::TextStretch> stretches)
{
    const std::int64_t index = entry.firstId - lines_.FirstLineId();
    if (entry.count <= 0 || index < 0 || index + entry.count > lines_.ShownLines())
        return;
    marks_.MarkLines(lines_, int(index), entry.count);
    for (const logmodel::TextStretch& stretch : stretches)
        marks_.MarkText(lines_, int(index), entry.count, stretch);
    emit marksChanged(entry.firstId, entry.firstId + entry.count);
}

void ConsoleDocument::SetFindPattern(std::string_view pattern, bool matchCase)
{
    search_.SetPattern(pattern, matchCase);
    search_.Update(lines_);
    searchBehind_ = false;
    emit marksChanged(lines_.FirstLineId(), lines_.LineId(lines_.ShownLines()));
}

const logmodel::LineSearch& ConsoleDocument::Find() const
{
    if (std::exchange(searchBehind_, false))
        search_.Update(lines_);
    return search_;
}

std::optional<logmodel::LineMatch> ConsoleDocument::NextMatch(logmodel::LogPosition from,
                                                              bool backwards) const
{
    const logmodel::LineSearch& search = Find();
    const int next = search.Next(lines_, lines_.Clamp(from), backwards);
    if (next < 0)
        return std::nullopt;
    return search.Matches()[std::size_t(next)];
}

logmodel::LogRange ConsoleDocument::RangeOf(const logmodel::LineMatch& match) const
{
    const int line = int(match.lineId - lines_.FirstLineId());
    return {{line, match.column}, {line, match.column + match.length}};
}

void ConsoleDocument::Tell(const logmodel::LogChange& change)
{
    marks_.Follow(change, lines_);
    // A new text may repeat the ids and revisions the matches were found with.
    if (change.kind == logmodel::LogChange::Kind::Reset)
        search_.Invalidate();
    searchBehind_ = !search_.Pattern().empty();
    Follow(change);
    emit changed(change);
    removed_.clear();
    if (removed_.capacity() > kRemovedRoom)
        removed_.shrink_to_fit();
}

} // namespace console
