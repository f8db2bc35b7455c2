#include "feed/DatagramOutcome.h"

#include "feed/TextRules.h"

namespace feed {

DatagramOutcome HandleDatagram(std::string_view datagram, LogOptions options)
{
    return {RewriteBulletin(datagram), LogEntry(datagram, options)};
}

std::optional<std::string> LogEntry(std::string_view datagram, LogOptions options)
{
    // The gate reads the text as received; the tail is cut from the reduced text.
    if (!HasLogMarker(datagram) || options.paused)
        return std::nullopt;
    return options.keepLineFeedPairs ? CutLogTail(datagram) : CutLogTail(ReduceLineFeeds(datagram));
}

} // namespace feed
