#include "console/HistoryDocument.h"

namespace console {

HistoryDocument::HistoryDocument(int capLines, QObject* parent) : ConsoleDocument(parent), cap_(capLines) {}

void HistoryDocument::InsertAtTop(std::string_view text, std::int64_t time)
{
    InsertEntryAtTop(text, time);
    TrimEntriesFromBottom(cap_);
}

} // namespace console
