#include "logmodel/LineSearch.h"

#include "feed/CaseFold.h"

#include <algorithm>
#include <array>

namespace logmodel {

void LineSearch::SetPattern(std::string_view pattern, bool matchCase)
{
    if (pattern == pattern_ && matchCase == matchCase_)
        return;
    pattern_ = pattern;
    matchCase_ = matchCase;
    folded_ = pattern_;
    if (!matchCase_) {
        for (char& c : folded_)
            c = static_cast<char>(feed::FoldCase(static_cast<unsigned char>(c)));
    }
    searched_ = false;
}

void LineSearch::SearchLine(const LogLines& lines, int index, std::deque<LineMatch>& into) const
{
    const std::string& text = lines.Line(index);
    std::string folded;
    std::string_view haystack = text;
    if (!matchCase_) {
        // The table indexed in the loop, not a call a byte: this runs over every line of a full log.
        const std::array<unsigned char, 256>& fold = feed::FoldCaseTable();
        folded.resize(text.size());
        std::transform(text.begin(), text.end(), folded.begin(),
                       [&fold](char c) { return static_cast<char>(fold[static_cast<unsigned char>(c)]); });
        haystack = folded;
    }
    for (std::size_t at = haystack.find(folded_); at != std::string_view::npos;
         at = haystack.find(folded_, at + folded_.size()))
        into.push_back({lines.LineId(index), int(at), int(folded_.size())});
}

void LineSearch::Update(const LogLines& lines)
{
    const std::int64_t firstId = lines.FirstLineId();
    const std::int64_t endId = firstId + lines.ShownLines();
    if (pattern_.empty()) {
        matches_.clear();
    } else if (!searched_ || lines.EditRevision() != editRevision_ || lines.BottomTrims() != bottomTrims_) {
        // Line ids no longer tell which lines are new: everything is searched again.
        matches_.clear();
        for (int index = 0; index < lines.ShownLines(); ++index)
            SearchLine(lines, index, matches_);
    } else {
        // Trimmed at either end.
        while (!matches_.empty() && matches_.front().lineId < firstId)
            matches_.pop_front();
        while (!matches_.empty() && matches_.back().lineId >= endId)
            matches_.pop_back();
        // The last line searched may have been the empty one an append fills: it is searched again.
        const std::int64_t from = std::max(firstId, std::min(endId_, endId) - 1);
        while (!matches_.empty() && matches_.back().lineId >= from)
            matches_.pop_back();
        for (std::int64_t id = from; id < endId; ++id)
            SearchLine(lines, int(id - firstId), matches_);
        // Inserted at the top, searched bottom up so each line's matches go in front in order.
        std::deque<LineMatch> top;
        for (std::int64_t id = firstId; id < std::min(firstId_, endId); ++id)
            SearchLine(lines, int(id - firstId), top);
        matches_.insert(matches_.begin(), top.begin(), top.end());
    }
    searched_ = true;
    editRevision_ = lines.EditRevision();
    bottomTrims_ = lines.BottomTrims();
    firstId_ = firstId;
    endId_ = endId;
}

int LineSearch::FirstOnOrAfter(std::int64_t lineId) const
{
    const auto at =
        std::lower_bound(matches_.begin(), matches_.end(), lineId,
                         [](const LineMatch& match, std::int64_t id) { return match.lineId < id; });
    return int(at - matches_.begin());
}

int LineSearch::IndexOf(const LineMatch& match) const
{
    for (int i = FirstOnOrAfter(match.lineId); i < int(matches_.size()); ++i) {
        if (matches_[std::size_t(i)] == match)
            return i;
        if (matches_[std::size_t(i)].lineId != match.lineId)
            break;
    }
    return -1;
}

int LineSearch::Next(const LogLines& lines, LogPosition position, bool backwards) const
{
    if (matches_.empty())
        return -1;
    const LineMatch at{lines.LineId(position.line), position.column, 0};
    const auto before = [](const LineMatch& a, const LineMatch& b) {
        return a.lineId != b.lineId ? a.lineId < b.lineId : a.column < b.column;
    };
    const int first = int(std::lower_bound(matches_.begin(), matches_.end(), at, before) - matches_.begin());
    const int count = int(matches_.size());
    if (backwards)
        return (first - 1 + count) % count;
    return first % count;
}

} // namespace logmodel
