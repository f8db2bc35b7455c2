#include "DatagramIntake.h"

#include "text/TextRules.h"

namespace feed {

void HandleDatagram(std::string_view datagram, DatagramViews& views)
{
    const std::string bulletin = RewriteBulletin(datagram);
    if (!bulletin.empty())
        views.ShowBulletin(bulletin);

    views.Echo(datagram);

    // The gate reads the text as received; the tail is cut from the reduced text.
    if (!HasLogMarker(datagram))
        return;
    std::string reduced;
    std::string_view text = datagram;
    if (!views.KeepLineFeedPairs()) {
        reduced = ReduceLineFeeds(datagram);
        text = reduced;
    }
    if (views.LogPaused())
        return;
    views.AddToLog(CutLogTail(text));
}

} // namespace feed
