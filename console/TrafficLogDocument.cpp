#include "console/TrafficLogDocument.h"

namespace console {

TrafficLogDocument::TrafficLogDocument(QObject* parent) : ConsoleDocument(parent) {}

EntryLines TrafficLogDocument::Append(std::string_view entry, std::int64_t time)
{
    return AppendEntry(entry, time);
}

EntryLines TrafficLogDocument::AppendToComplete(int key, std::string_view entry, std::int64_t time)
{
    const EntryLines lines = AppendEntry(entry, time);
    const int line = int(lines.firstId - Lines().FirstLineId());
    Unfinished& unfinished = unfinished_[key];
    unfinished.text = Lines().Line(line);
    // Its text, not its line: an edit that takes the line's text away takes the mark with it, though the
    // line that follows moves up into the place.
    unfinished.place.Clear();
    if (unfinished.text.empty())
        unfinished.place.MarkLine(Lines(), line);
    else
        unfinished.place.MarkStretch(Lines(), line, 0, int(unfinished.text.size()));
    return lines;
}

void TrafficLogDocument::Complete(int key, std::string_view rest)
{
    const auto it = unfinished_.find(key);
    if (it == unfinished_.end())
        return;
    const Unfinished unfinished = std::move(it->second);
    unfinished_.erase(it);
    if (unfinished.place.Marks().empty())
        return;
    const int line = int(unfinished.place.Marks().front().lineId - Lines().FirstLineId());
    if (Lines().Line(line) != unfinished.text)
        return;
    const logmodel::LogPosition end{line, int(unfinished.text.size())};
    ReplaceText(end, end, rest);
}

void TrafficLogDocument::Follow(const logmodel::LogChange& change)
{
    for (auto& entry : unfinished_)
        entry.second.place.Follow(change, Lines());
}

} // namespace console
