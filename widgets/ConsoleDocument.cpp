#include "widgets/ConsoleDocument.h"

namespace widgets {

namespace {

// Room kept for what the next change takes away: a few lines, not a whole text.
constexpr std::size_t kRemovedRoom = 64;

} // namespace

ConsoleDocument::ConsoleDocument(QObject* parent) : QObject(parent) {}

void ConsoleDocument::SetText(std::string_view text)
{
    const core::LogChange change = core::ResetText(lines_, text, removed_);
    // The new text counts its revisions afresh.
    offsets_.Invalidate();
    Tell(change);
}

core::LogPosition ConsoleDocument::Edit(core::LogPosition from, core::LogPosition to, std::string_view text)
{
    const core::LogChange change = core::EditText(lines_, from, to, text, removed_);
    Tell(change);
    return change.insertedTo;
}

int ConsoleDocument::AppendEntry(std::string_view entry, std::int64_t time)
{
    const core::LogChange change = core::AppendEntry(lines_, entry, time, removed_);
    // The entry takes the empty last line, or follows typed text on a line of its own.
    const int firstLine = change.insertedFrom.line + (change.insertedFrom.column > 0 ? 1 : 0);
    Tell(change);
    return firstLine;
}

void ConsoleDocument::InsertEntryAtTop(std::string_view entry, std::int64_t time)
{
    Tell(core::InsertEntryAtTop(lines_, entry, time));
}

void ConsoleDocument::ReplaceText(core::LogPosition from, core::LogPosition to, std::string_view text)
{
    core::LogChange change = core::EditText(lines_, from, to, text, removed_);
    change.byOperator = false;
    Tell(change);
}

void ConsoleDocument::TrimEntriesFromBottom(int cap)
{
    if (const std::optional<core::LogChange> change = core::TrimEntriesFromBottom(lines_, cap, removed_))
        Tell(*change);
}

void ConsoleDocument::Tell(const core::LogChange& change)
{
    emit changed(change);
    removed_.clear();
    if (removed_.capacity() > kRemovedRoom)
        removed_.shrink_to_fit();
}

} // namespace widgets
