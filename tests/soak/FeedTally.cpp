#include "FeedTally.h"

#include "FeedSource.h"
#include "Limits.h"
#include "TUDPServer.h"
#include "text/TextRules.h"

namespace soak {

FeedTally TallyRandomFeed(std::uint64_t seed, std::uint64_t count)
{
    // The sender's defaults for --random without --size or --max-size.
    auto source = dravikfeed::FeedSource::Random({std::nullopt, dravikfeed::kMaxDatagramSize}, seed);
    FeedTally tally;
    for (; tally.datagrams < count; ++tally.datagrams) {
        const std::string datagram = source.Next();
        if (datagram.size() > udp::TUDPServer::BufferSize) {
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
