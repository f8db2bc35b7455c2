/*
 * Replays the sender's generator from the same seed and judges each datagram by the core text
 * rules, so one that fits the buffer may count as a bulletin, a log entry, both or neither.
 */
#include "tests/soak/FeedTally.h"

#include "core/TextRules.h"
#include "platform/udp/UdpListener.h"
#include "tools/feed/FeedSource.h"
#include "tools/feed/Limits.h"

namespace soak {

FeedTally TallyRandomFeed(std::uint64_t seed, std::uint64_t count)
{
    // The sender's defaults for --random without --size or --max-size.
    auto source = feed::FeedSource::Random({std::nullopt, feed::kMaxDatagramSize}, seed);
    FeedTally tally;
    // The count is also the loop variable, so oversize datagrams are included in it.
    for (; tally.datagrams < count; ++tally.datagrams) {
        const std::string datagram = source.Next();
        if (datagram.size() > udp::UdpListener::BufferSize) {
            ++tally.oversize;
            continue;
        }
        if (!core::RewriteBulletin(datagram).empty())
            ++tally.bulletins;
        if (core::HasLogMarker(datagram))
            ++tally.logEntries;
    }
    return tally;
}

} // namespace soak
