#include "logmodel/LineMarks.h"

#include <algorithm>

namespace logmodel {

namespace {

bool ById(const LineMark& mark, std::int64_t id)
{
    return mark.lineId < id;
}

} // namespace

void LineMarks::MarkLine(const LogLines& lines, int index)
{
    Insert({lines.LineId(index), 0, 0, true});
}

void LineMarks::MarkStretch(const LogLines& lines, int index, int column, int length)
{
    if (length > 0)
        Insert({lines.LineId(index), column, length, false});
}

void LineMarks::MarkLines(const LogLines& lines, int index, int count)
{
    int last = index + count - 1;
    while (last > index && lines.Line(last).empty())
        --last;
    for (int line = index; line <= last; ++line)
        MarkLine(lines, line);
}

void LineMarks::MarkText(const LogLines& lines, int index, int count, TextStretch stretch)
{
    const int end = stretch.start + stretch.length;
    int lineStart = 0;
    for (int line = index; line < index + count && lineStart < end; ++line) {
        const int size = int(lines.Line(line).size());
        const int from = std::max(stretch.start, lineStart);
        const int to = std::min(end, lineStart + size);
        if (from < to)
            MarkStretch(lines, line, from - lineStart, to - from);
        lineStart += size + 1;
    }
}

void LineMarks::Insert(const LineMark& mark)
{
    // New lines come in at the top or at the end, so the common places are the ends.
    if (marks_.empty() || marks_.back().lineId <= mark.lineId)
        marks_.push_back(mark);
    else if (marks_.front().lineId > mark.lineId)
        marks_.push_front(mark);
    else
        marks_.insert(
            std::upper_bound(marks_.begin(), marks_.end(), mark,
                             [](const LineMark& a, const LineMark& b) { return a.lineId < b.lineId; }),
            mark);
}

int LineMarks::FirstOnOrAfter(std::int64_t lineId) const
{
    return int(std::lower_bound(marks_.begin(), marks_.end(), lineId, ById) - marks_.begin());
}

bool LineMarks::IsLineMarked(std::int64_t lineId) const
{
    for (auto it = marks_.begin() + FirstOnOrAfter(lineId); it != marks_.end() && it->lineId == lineId;
         ++it) {
        if (it->wholeLine)
            return true;
    }
    return false;
}

void LineMarks::DropOutside(std::int64_t firstId, std::int64_t endId)
{
    while (!marks_.empty() && marks_.front().lineId < firstId)
        marks_.pop_front();
    while (!marks_.empty() && marks_.back().lineId >= endId)
        marks_.pop_back();
}

void LineMarks::Follow(const LogChange& change, const LogLines& lines)
{
    if (marks_.empty())
        return;
    const std::int64_t firstId = lines.FirstLineId();
    switch (change.kind) {
    case LogChange::Kind::Appended:
    case LogChange::Kind::InsertedAtTop:
        DropOutside(firstId, lines.LineId(lines.ShownLines()));
        return;
    case LogChange::Kind::TrimmedAtBottom: {
        // The empty last line that stays takes the id of the first line that went.
        const int last = lines.ShownLines() - 1;
        DropOutside(firstId, lines.LineId(lines.Line(last).empty() ? last : last + 1));
        return;
    }
    case LogChange::Kind::Reset:
        marks_.clear();
        return;
    case LogChange::Kind::Edited:
        break;
    }
    // An edit moves the lines after it: each mark goes where its text went, by position.
    std::deque<LineMark> moved;
    for (const LineMark& mark : marks_) {
        const int line = int(mark.lineId - firstId);
        if (mark.wholeLine) {
            const bool lineWent = change.removedFrom.line < line && line <= change.removedTo.line;
            if (!lineWent)
                moved.push_back({lines.LineId(PositionAfter(change, {line, 0}).line), 0, 0, true});
            continue;
        }
        // A stretch that an edit touched is no longer what was found.
        const LogPosition start{line, mark.column};
        const LogPosition end{line, mark.column + mark.length};
        const bool overlapped = change.removedFrom < end && start < change.removedTo;
        const bool insertedInside = start < change.removedFrom && change.removedFrom < end;
        if (overlapped || insertedInside)
            continue;
        const LogPosition from = PositionAfter(change, start);
        moved.push_back({lines.LineId(from.line), from.column, mark.length, false});
    }
    std::stable_sort(moved.begin(), moved.end(),
                     [](const LineMark& a, const LineMark& b) { return a.lineId < b.lineId; });
    marks_ = std::move(moved);
    DropOutside(firstId, lines.LineId(lines.ShownLines()));
}

} // namespace logmodel
