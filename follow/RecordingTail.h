#pragma once

// The growing end of one recording, read as its writer adds to it: only whole lines, so a line being
// written is no torn line but one whose end is still to come. Records come out as feed::FeedReader reads
// them, with the state it keeps between lines (an arrival line and the datagram line after it may come
// in two reads).

#include "feed/FeedReader.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace follow {

class RecordingTail {
public:
    enum class Start {
        Beginning, ///< a recording begun while followed: every line of it
        End,       ///< what comes after the last whole record already written, as tail -f does
    };
    enum class Read {
        Nothing, ///< nothing was added since
        Some,    ///< what was added is read
        More,    ///< more waits than one read takes
        Failed,  ///< the file could not be read
    };
    using Take = std::function<void(feed::FeedRecord&& record)>;

    /// Opens `path`; false when it cannot be opened.
    bool Open(const std::string& path, Start start);
    /// Reads up to `most` bytes of what was added since and hands each record of its whole lines to
    /// `take`.
    Read ReadOn(std::size_t most, const Take& take);

    /// The start of a line whose end has not come yet.
    const std::string& Unfinished() const { return unfinished_; }

private:
    /// Where following from the end begins: after the last line end, or before an arrival line whose
    /// datagram is still being written.
    void FindEnd();

    std::ifstream file_;
    std::uint64_t offset_ = 0;
    /// The file was opened within a line: what comes up to its end is passed over.
    bool withinLine_ = false;
    std::string chunk_;
    std::string unfinished_;
    std::istringstream lines_;
    feed::FeedReader reader_{lines_};
};

} // namespace follow
