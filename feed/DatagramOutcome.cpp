#include "feed/DatagramOutcome.h"

#include "feed/TextRules.h"

namespace feed {

DatagramOutcome HandleDatagram(std::string_view datagram, LogOptions options)
{
    DatagramOutcome outcome;
    outcome.bulletin = RewriteBulletin(datagram);
    // The gate reads the text as received; the tail is cut from the reduced text.
    if (!HasLogMarker(datagram) || options.paused)
        return outcome;
    outcome.logEntry =
        options.keepLineFeedPairs ? CutLogTail(datagram) : CutLogTail(ReduceLineFeeds(datagram));
    return outcome;
}

} // namespace feed
