#include "console/ConsoleDocument.h"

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

int ConsoleDocument::AppendEntry(std::string_view entry, std::int64_t time)
{
    const logmodel::LogChange change = logmodel::AppendEntry(lines_, entry, time, removed_);
    // The entry takes the empty last line, or follows typed text on a line of its own.
    const int firstLine = change.insertedFrom.line + (change.insertedFrom.column > 0 ? 1 : 0);
    Tell(change);
    return firstLine;
}

void ConsoleDocument::InsertEntryAtTop(std::string_view entry, std::int64_t time)
{
    Tell(logmodel::InsertEntryAtTop(lines_, entry, time));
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

void ConsoleDocument::Tell(const logmodel::LogChange& change)
{
    emit changed(change);
    removed_.clear();
    if (removed_.capacity() > kRemovedRoom)
        removed_.shrink_to_fit();
}

} // namespace console
