#include "core/LogChange.h"

#include <utility>

namespace core {

LogChange AppendEntry(LogLines& lines, std::string_view entry, std::int64_t time, std::string& removed)
{
    // The traffic log's per-datagram road: the lines the trim takes are copied into room kept for them.
    removed.clear();
    const int trimming = lines.LinesToTrim();
    for (int line = 0; line < trimming; ++line) {
        removed += lines.Line(line);
        removed += '\n';
    }
    const LogPosition end = lines.End();
    const int trimmed = lines.Append(entry, time);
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

std::optional<LogChange> TrimEntriesFromBottom(LogLines& lines, int cap, std::string& removed)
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
    // Into the room kept for it, as a bulletin at the cap comes with a trim.
    removed.clear();
    for (int line = first; line < end; ++line) {
        if (!lastLineStays)
            removed += '\n';
        removed += lines.Line(line);
        if (lastLineStays)
            removed += '\n';
    }
    lines.TrimEntriesFromBottom(cap);
    return LogChange{LogChange::Kind::TrimmedAtBottom, false, from, to, removed, from, from};
}

LogChange EditText(LogLines& lines, LogPosition from, LogPosition to, std::string_view text,
                   std::string& removed)
{
    from = lines.Clamp(from);
    to = lines.Clamp(to);
    if (to < from)
        std::swap(from, to);
    removed = lines.Slice(from, to, "\n");
    const LogPosition after = lines.Replace(from, to, text);
    return {LogChange::Kind::Edited, true, from, to, removed, from, after};
}

LogChange ResetText(LogLines& lines, std::string_view text, std::string& removed)
{
    removed = lines.Text("\n");
    const LogPosition end = lines.End();
    lines = LogLines(text);
    return {LogChange::Kind::Reset, false, {}, end, removed, {}, lines.End()};
}

LogPosition PositionAfter(const LogChange& change, LogPosition position)
{
    // Handled apart because what came isn't where the trimmed lines were. A position on a trimmed
    // line goes to the start of the text.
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
    // Only the rest of the line where the removal ended shifts sideways. If {2, 3} to {2, 7}
    // became text ending at {3, 1}, then {2, 9} goes to {3, 1 + 9 - 7} = {3, 3}, and {5, 4} to {6,
    // 4}.
    if (position.line == change.removedTo.line)
        return {change.insertedTo.line, change.insertedTo.column + position.column - change.removedTo.column};
    return {position.line + change.insertedTo.line - change.removedTo.line, position.column};
}

} // namespace core
