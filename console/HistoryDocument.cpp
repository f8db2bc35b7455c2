#include "console/HistoryDocument.h"

namespace console {

HistoryDocument::HistoryDocument(int capLines, QObject* parent) : ConsoleDocument(parent), cap_(capLines) {}

EntryLines HistoryDocument::InsertAtTop(std::string_view text, std::int64_t time)
{
    // The trim keeps the newest bulletin whole, and the ids of the lines that stay.
    const EntryLines lines = InsertEntryAtTop(text, time);
    TrimEntriesFromBottom(cap_);
    return lines;
}

} // namespace console
