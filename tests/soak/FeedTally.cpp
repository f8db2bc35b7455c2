#include "tests/soak/FeedTally.h"

#include "feed/TextRules.h"
#include "platform/udp/UdpListener.h"
#include "tools/sender/FeedSource.h"
#include "tools/sender/Limits.h"

namespace soak {

FeedTally TallyRandomFeed(std::uint64_t seed, std::uint64_t count)
{
    // The sender's defaults for --random without --size or --max-size.
    auto source = sender::FeedSource::Random({std::nullopt, sender::kMaxDatagramSize}, seed);
    FeedTally tally;
    for (; tally.datagrams < count; ++tally.datagrams) {
        const std::string datagram = source.Next();
        if (datagram.size() > udp::UdpListener::BufferSize) {
            ++tally.oversize;
            continue;
        }
        if (!feed::RewriteBulletin(datagram).empty())
            ++tally.bulletins;
        if (feed::HasLogMarker(datagram))
            ++tally.logEntries;
    }
    return tally;
}

} // namespace soak
