#include "logmodel/LogLines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace logmodel {

namespace {

// Where `byte` first is in [from, end), or `end`.
const char* Find(const char* from, const char* end, char byte)
{
    if (from == end)
        return end;
    const void* at = std::memchr(from, byte, std::size_t(end - from));
    return at ? static_cast<const char*>(at) : end;
}

// Hands `take` each line of `text` in turn: n breaks (CR LF, LF or CR) give n + 1 lines. Each kind of
// break is looked for with memchr, as lines are long and breaks few: every entry passes here.
template <typename Take> void ForEachLine(std::string_view text, Take take)
{
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    const char* cr = Find(start, end, '\r');
    const char* lf = Find(start, end, '\n');
    while (cr != end || lf != end) {
        const char* const lineEnd = std::min(cr, lf);
        take(std::string_view(start, std::size_t(lineEnd - start)));
        const bool crLf = lineEnd == cr && lf != end && lf == cr + 1;
        start = lineEnd + (crLf ? 2 : 1);
        if (cr < start)
            cr = Find(start, end, '\r');
        if (lf < start)
            lf = Find(start, end, '\n');
    }
    take(std::string_view(start, std::size_t(end - start)));
}

} // namespace

std::deque<std::string> SplitLines(std::string_view text)
{
    std::deque<std::string> parts;
    ForEachLine(text, [&parts](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

std::string EntryAsShown(std::string_view entry, int count)
{
    std::string shown;
    shown.reserve(entry.size() + 1);
    int taken = 0;
    ForEachLine(entry, [&](std::string_view part) {
        if (taken++ < count) {
            shown += part;
            shown += '\n';
        }
    });
    return shown;
}

int DisplayColumns(std::string_view line)
{
    int columns = 0;
    for (const char c : line)
        columns = NextColumn(c, columns);
    return columns;
}

LogLines::LogLines(std::string_view text) : lines_(StoreLines(text))
{
    for (const Stored& line : lines_)
        Count(line, +1);
}

std::deque<LogLines::Stored> LogLines::Store(std::deque<std::string> parts)
{
    std::deque<Stored> stored;
    for (std::string& part : parts) {
        const int columns = DisplayColumns(part);
        stored.push_back({std::move(part), columns});
    }
    return stored;
}

std::deque<LogLines::Stored> LogLines::StoreLines(std::string_view text)
{
    std::deque<Stored> stored;
    ForEachLine(text, [&stored](std::string_view part) {
        stored.push_back({std::string(part), DisplayColumns(part)});
    });
    return stored;
}

void LogLines::Count(const Stored& line, int change)
{
    const auto it = widths_.try_emplace(line.columns, 0).first;
    it->second += change;
    if (it->second == 0)
        widths_.erase(it);
}

int LogLines::LineCount() const
{
    return ShownLines() - (lines_.back().text.empty() ? 1 : 0);
}

std::string LogLines::Text(std::string_view lineBreak) const
{
    return Slice({0, 0}, End(), lineBreak);
}

LogPosition LogLines::End() const
{
    return {ShownLines() - 1, int(lines_.back().text.size())};
}

int LogLines::Append(std::string_view entry, std::int64_t time, std::vector<std::string>* trimmed)
{
    // Trimming to the threshold, not by one line, keeps multi-line entries from growing the log forever.
    const int trimming = LinesToTrim();
    Erase(0, trimming, trimmed);
    firstLineId_ += trimming;

    // The text ends with a line break: the entry takes the empty last line and a break of its own
    // follows. Typed text ends the log without a break: a break comes first, then the entry.
    const bool endsWithBreak = lines_.back().text.empty();
    if (endsWithBreak) {
        Count(lines_.back(), -1);
        lines_.pop_back();
    }
    // Split straight into the log: an entry is nearly always one line, and this is the per-datagram path.
    std::int64_t lineTime = time;
    ForEachLine(entry, [this, &lineTime](std::string_view part) {
        lines_.push_back({std::string(part), DisplayColumns(part), std::exchange(lineTime, NoTime)});
        Count(lines_.back(), +1);
    });
    if (endsWithBreak) {
        lines_.push_back({std::string(), 0});
        Count(lines_.back(), +1);
    }
    ++revision_;
    return trimming;
}

int LogLines::LinesToTrim() const
{
    return std::max(0, LineCount() - TrimThreshold);
}

int LogLines::InsertAtTop(std::string_view entry, std::int64_t time)
{
    std::deque<Stored> stored = StoreLines(entry);
    stored.front().time = time;
    // The entry's last part and the old first line are one line: what followed the last break.
    Stored& joined = stored.back();
    Count(lines_.front(), -1);
    joined.text += lines_.front().text;
    joined.columns = DisplayColumns(joined.text);
    if (stored.size() > 1)
        joined.time = lines_.front().time;
    lines_.pop_front();
    const int added = int(stored.size()) - 1;
    for (const Stored& line : stored)
        Count(line, +1);
    lines_.insert(lines_.begin(), std::make_move_iterator(stored.begin()),
                  std::make_move_iterator(stored.end()));
    firstLineId_ -= added;
    ++revision_;
    // Text that joined the first line changed it.
    if (added == 0 && !entry.empty())
        ++editRevision_;
    return added;
}

int LogLines::TrimEntriesFromBottom(int cap, std::vector<std::string>* removed)
{
    const auto [first, end] = BottomTrimRange(cap);
    if (first >= end)
        return 0;
    Erase(first, end, removed);
    ++revision_;
    ++bottomTrims_;
    return end - first;
}

std::pair<int, int> LogLines::BottomTrimRange(int cap) const
{
    // The empty last line is where the next text would go; it stays.
    const int end = lines_.back().text.empty() ? ShownLines() - 1 : ShownLines();
    int first = end;
    int count = LineCount();
    while (count > cap && first > 1) {
        int start = first - 1;
        while (start > 1 && lines_[std::size_t(start)].time == NoTime)
            --start;
        if (lines_[std::size_t(start)].time == NoTime) {
            // What is left is the newest entry, which stays whole; or typed text only, which loses the
            // lines beyond the cap.
            if (lines_.front().time != NoTime)
                break;
            start = std::max(1, first - (count - cap));
        }
        count -= first - start;
        first = start;
    }
    return {first, end};
}

LogPosition LogLines::Clamp(LogPosition position) const
{
    position.line = std::clamp(position.line, 0, ShownLines() - 1);
    position.column = std::clamp(position.column, 0, int(Line(position.line).size()));
    return position;
}

LogPosition LogLines::Replace(LogPosition from, LogPosition to, std::string_view text)
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);

    std::deque<std::string> parts = SplitLines(text);
    const std::string& last = Line(to.line);
    const std::size_t suffixLength = last.size() - std::size_t(to.column);
    parts.front().insert(0, Line(from.line), 0, std::size_t(from.column));
    parts.back().append(last, std::size_t(to.column));
    const LogPosition after{from.line + int(parts.size()) - 1, int(parts.back().size() - suffixLength)};

    for (int line = from.line; line <= to.line; ++line)
        Count(lines_[std::size_t(line)], -1);
    std::deque<Stored> stored = Store(std::move(parts));
    stored.front().time = lines_[std::size_t(from.line)].time;
    for (const Stored& part : stored)
        Count(part, +1);
    const auto first = lines_.begin() + from.line;
    const auto pastLast = lines_.begin() + to.line + 1;
    const auto kept = std::min(std::distance(first, pastLast), std::ptrdiff_t(stored.size()));
    std::move(stored.begin(), stored.begin() + kept, first);
    const auto rest = lines_.erase(first + kept, pastLast);
    // Not even an empty insert: the standard library's deque moves elements onto themselves for it,
    // which leaves them unspecified.
    if (std::size_t(kept) < stored.size())
        lines_.insert(rest, std::make_move_iterator(stored.begin() + kept),
                      std::make_move_iterator(stored.end()));

    ++revision_;
    ++editRevision_;
    return after;
}

std::string LogLines::Slice(LogPosition from, LogPosition to, std::string_view lineBreak) const
{
    from = Clamp(from);
    to = Clamp(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return Line(from.line).substr(std::size_t(from.column), std::size_t(to.column - from.column));
    std::string text = Line(from.line).substr(std::size_t(from.column));
    for (int line = from.line + 1; line < to.line; ++line) {
        text += lineBreak;
        text += Line(line);
    }
    text += lineBreak;
    text.append(Line(to.line), 0, std::size_t(to.column));
    return text;
}

int LogLines::WidestLine() const
{
    return widths_.empty() ? 0 : widths_.rbegin()->first;
}

void LogLines::Erase(int first, int end, std::vector<std::string>* into)
{
    for (int line = first; line < end; ++line) {
        Count(lines_[std::size_t(line)], -1);
        if (into)
            into->push_back(std::move(lines_[std::size_t(line)].text));
    }
    lines_.erase(lines_.begin() + first, lines_.begin() + end);
}

} // namespace logmodel
