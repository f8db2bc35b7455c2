#include "logmodel/LogOffsets.h"

#include <algorithm>

namespace logmodel {

void LogOffsets::Refresh() const
{
    const int lines = lines_.ShownLines();
    if (built_ && revision_ == lines_.Revision() && int(starts_.size()) == lines + 1)
        return;
    starts_.resize(std::size_t(lines) + 1);
    int start = 0;
    for (int line = 0; line < lines; ++line) {
        starts_[std::size_t(line)] = start;
        start += int(lines_.Line(line).size()) + 1;
    }
    starts_.back() = start;
    revision_ = lines_.Revision();
    built_ = true;
}

int LogOffsets::Length() const
{
    Refresh();
    // The last line has no break after it.
    return starts_.back() - 1;
}

int LogOffsets::OffsetOf(LogPosition position) const
{
    position = lines_.Clamp(position);
    Refresh();
    return starts_[std::size_t(position.line)] + position.column;
}

LogPosition LogOffsets::PositionOf(int offset) const
{
    offset = std::clamp(offset, 0, Length());
    // The last line starting at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
    const int line = int(after - starts_.begin()) - 1;
    return {line, offset - starts_[std::size_t(line)]};
}

} // namespace logmodel
