#include "follow/RecordingTail.h"

#include "feed/FeedRecordLines.h"

#include <algorithm>
#include <string_view>

namespace follow {

namespace {

// Enough of the end to hold the last whole line and the arrival line before it.
constexpr std::uint64_t kEndBytes = 64 * 1024;
// An arrival line is short; anything longer before the last line end is no arrival line.
constexpr std::size_t kArrivalLineBytes = 256;

} // namespace

bool RecordingTail::Open(const std::string& path, Start start)
{
    file_.open(path, std::ios::binary);
    if (!file_.is_open())
        return false;
    if (start == Start::End)
        FindEnd();
    return true;
}

void RecordingTail::FindEnd()
{
    file_.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(std::max<std::streamoff>(0, file_.tellg()));
    const std::uint64_t from = end > kEndBytes ? end - kEndBytes : 0;
    std::string tail(std::size_t(end - from), '\0');
    file_.seekg(std::streamoff(from));
    file_.read(tail.data(), std::streamsize(tail.size()));
    tail.resize(std::size_t(file_.gcount()));
    file_.clear();

    const std::size_t lastEnd = tail.rfind('\n');
    if (lastEnd == std::string::npos) {
        // Within a line longer than the end read, or the file's first line still being written.
        offset_ = from == 0 ? 0 : end;
        withinLine_ = from != 0;
        return;
    }
    offset_ = from + lastEnd + 1;
    const std::size_t previousEnd = lastEnd == 0 ? std::string::npos : tail.rfind('\n', lastEnd - 1);
    if (previousEnd == std::string::npos && from != 0)
        return;
    const std::size_t lineStart = previousEnd == std::string::npos ? 0 : previousEnd + 1;
    const std::string_view line(tail.data() + lineStart, lastEnd - lineStart);
    if (line.size() <= kArrivalLineBytes && feed::KindOfFeedLine(line) == feed::FeedLineKind::Arrival)
        offset_ = from + lineStart;
}

RecordingTail::Read RecordingTail::ReadOn(std::size_t most, const Take& take)
{
    file_.clear();
    file_.seekg(0, std::ios::end);
    const std::streamoff size = file_.tellg();
    if (size < 0)
        return Read::Failed;
    // A writer cuts a line it could not finish back off: what was read of it is no line.
    if (std::uint64_t(size) < offset_) {
        offset_ = std::uint64_t(size);
        unfinished_.clear();
    }
    const std::uint64_t waiting = std::uint64_t(size) - offset_;
    if (waiting == 0)
        return Read::Nothing;
    chunk_.resize(std::size_t(std::min<std::uint64_t>(waiting, most)));
    file_.seekg(std::streamoff(offset_));
    file_.read(chunk_.data(), std::streamsize(chunk_.size()));
    chunk_.resize(std::size_t(file_.gcount()));
    if (chunk_.empty())
        return file_.bad() ? Read::Failed : Read::Nothing;
    offset_ += chunk_.size();
    const Read read = chunk_.size() < waiting ? Read::More : Read::Some;

    std::string_view added = chunk_;
    if (withinLine_) {
        const std::size_t lineEnd = added.find('\n');
        if (lineEnd == std::string_view::npos)
            return read;
        added.remove_prefix(lineEnd + 1);
        withinLine_ = false;
    }
    const std::size_t lastEnd = added.rfind('\n');
    if (lastEnd == std::string_view::npos) {
        unfinished_.append(added);
        // No datagram's line is this long: what has no end in sight is passed over to the next line end.
        if (unfinished_.size() > feed::FeedReader::kMaxLine) {
            unfinished_.clear();
            withinLine_ = true;
            feed::FeedRecord damaged;
            damaged.kind = feed::FeedRecord::Kind::Damaged;
            damaged.bytes = "a line longer than any datagram's (more than " +
                            std::to_string(feed::FeedReader::kMaxLine) + " bytes)";
            take(std::move(damaged));
        }
        return read;
    }
    std::string whole = std::move(unfinished_);
    whole.append(added.substr(0, lastEnd + 1));
    unfinished_.assign(added.substr(lastEnd + 1));
    // The reader has read all it was given before, so it reads on from the start of what it is given now.
    lines_.str(std::move(whole));
    lines_.clear();
    while (std::optional<feed::FeedRecord> record = reader_.Next())
        take(std::move(*record));
    return read;
}

} // namespace follow
