/*
 * Passes each entry and its time unchanged to AppendEntry, inherited through ConsoleDocument.
 */
#include "widgets/TrafficLogDocument.h"

namespace widgets {

TrafficLogDocument::TrafficLogDocument(QObject* parent) : ConsoleDocument(parent) {}

void TrafficLogDocument::Append(std::string_view entry, std::int64_t time)
{
    AppendEntry(entry, time);
}

} // namespace widgets
