#include "logmodel/LogChange.h"

#include <utility>

namespace logmodel {

std::string Joined(std::span<const std::string> pieces, std::string_view lineBreak)
{
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += lineBreak;
        text += pieces[i];
    }
    return text;
}

LogChange AppendEntry(LogLines& lines, std::string_view entry, std::int64_t time,
                      std::vector<std::string>& removed)
{
    // The traffic log's per-datagram road: the lines the trim takes are moved out, and the line after them
    // adds an empty piece, as what went ends with a break.
    removed.clear();
    const LogPosition end = lines.End();
    const int trimmed = lines.Append(entry, time, &removed);
    if (trimmed > 0)
        removed.emplace_back();
    return {LogChange::Kind::Appended,        false,      {}, {trimmed, 0}, removed,
            {end.line - trimmed, end.column}, lines.End()};
}

LogChange InsertEntryAtTop(LogLines& lines, std::string_view entry, std::int64_t time)
{
    const int added = lines.InsertAtTop(entry, time);
    // The text that was first now starts after the entry's last break.
    const std::size_t lastBreak = entry.find_last_of("\r\n");
    const int column = int(lastBreak == std::string_view::npos ? entry.size() : entry.size() - lastBreak - 1);
    return {LogChange::Kind::InsertedAtTop, false, {}, {}, {}, {}, {added, column}};
}

std::optional<LogChange> TrimEntriesFromBottom(LogLines& lines, int cap, std::vector<std::string>& removed)
{
    const auto [first, end] = lines.BottomTrimRange(cap);
    if (first >= end)
        return std::nullopt;
    // Whole lines go: before the empty last line, each with the break after it; without one, each with
    // the break before it.
    const bool lastLineStays = end < lines.ShownLines();
    const LogPosition from =
        lastLineStays ? LogPosition{first, 0} : LogPosition{first - 1, int(lines.Line(first - 1).size())};
    const LogPosition to =
        lastLineStays ? LogPosition{end, 0} : LogPosition{end - 1, int(lines.Line(end - 1).size())};
    removed.clear();
    if (!lastLineStays)
        removed.emplace_back();
    lines.TrimEntriesFromBottom(cap, &removed);
    if (lastLineStays)
        removed.emplace_back();
    return LogChange{LogChange::Kind::TrimmedAtBottom, false, from, to, removed, from, from};
}

LogChange EditText(LogLines& lines, LogPosition from, LogPosition to, std::string_view text,
                   std::vector<std::string>& removed)
{
    from = lines.Clamp(from);
    to = lines.Clamp(to);
    if (to < from)
        std::swap(from, to);
    removed.clear();
    if (from != to) {
        for (int line = from.line; line <= to.line; ++line) {
            const std::string& whole = lines.Line(line);
            const std::size_t start = line == from.line ? std::size_t(from.column) : 0;
            const std::size_t end = line == to.line ? std::size_t(to.column) : whole.size();
            removed.push_back(whole.substr(start, end - start));
        }
    }
    const LogPosition after = lines.Replace(from, to, text);
    return {LogChange::Kind::Edited, true, from, to, removed, from, after};
}

LogChange ResetText(LogLines& lines, std::string_view text, std::vector<std::string>& removed)
{
    removed.clear();
    const LogPosition end = lines.End();
    if (end != LogPosition{}) {
        for (int line = 0; line < lines.ShownLines(); ++line)
            removed.push_back(lines.Line(line));
    }
    lines = LogLines(text);
    return {LogChange::Kind::Reset, false, {}, end, removed, {}, lines.End()};
}

LogPosition PositionAfter(const LogChange& change, LogPosition position)
{
    if (change.kind == LogChange::Kind::Appended) {
        const int trimmed = change.removedTo.line;
        return position.line < trimmed ? LogPosition{}
                                       : LogPosition{position.line - trimmed, position.column};
    }
    if (position < change.removedFrom ||
        (position == change.removedFrom && change.removedFrom != change.removedTo))
        return position;
    if (position < change.removedTo)
        return change.insertedFrom;
    if (position.line == change.removedTo.line)
        return {change.insertedTo.line, change.insertedTo.column + position.column - change.removedTo.column};
    return {position.line + change.insertedTo.line - change.removedTo.line, position.column};
}

} // namespace logmodel
