#pragma once

// What a run sends, round after round: the sample feed or a generator's datagrams, or a feed file's or
// a capture's, read as they are sent so that memory stays flat however large the file.

#include "tools/sender/FeedSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sender {

class OutgoingFeed {
public:
    /// Called with what the reading passes over, in the first round.
    using Warn = std::function<void(const std::string& text)>;

    virtual ~OutgoingFeed() = default;

    /// The next datagram of this round, with its arrival time (microseconds since 1970 in UTC) when the
    /// feed has one; false at the round's end, or when the reading failed: Failure() then says why.
    virtual bool Next(std::string& datagram, std::optional<std::int64_t>& arrival) = 0;
    /// Goes back to the first datagram for another round; false when it cannot: Failure() says why.
    virtual bool Rewind() = 0;
    /// What the summary line adds: a capture's frames and what of them was skipped.
    virtual std::string Note() const { return {}; }
    /// What to say when the first round held no datagram.
    virtual std::string NothingText() const { return "holds no datagrams"; }

    /// Why the feed stopped before its round's end; empty when it did not.
    const std::string& Failure() const { return failure_; }

protected:
    std::string failure_;
};

/// The datagrams of `source`: a round is the whole list, or one generated datagram.
std::unique_ptr<OutgoingFeed> ListFeed(FeedSource source);

} // namespace sender
