#pragma once

// What happens to one received datagram once it has been read: the bulletin step, the echo and the
// traffic log's share.

#include <string>
#include <string_view>

namespace feed {

/// What handling a datagram needs of the window.
class DatagramViews {
public:
    /// Sounds the beep and shows a rewritten bulletin in the ticker and on top of the history.
    virtual void ShowBulletin(const std::string& bulletin) = 0;
    /// Shows the datagram as received in the echo box.
    virtual void Echo(std::string_view datagram) = 0;
    /// "&LF": pairs of line feeds reach the log unreduced.
    virtual bool KeepLineFeedPairs() const = 0;
    /// "&Pause": tails are dropped instead of logged.
    virtual bool LogPaused() const = 0;
    virtual void AddToLog(std::string_view entry) = 0;

protected:
    ~DatagramViews() = default;
};

/// Handles one datagram in order: bulletin, echo, then its tail into the log when character 47 is "!".
void HandleDatagram(std::string_view datagram, DatagramViews& views);

} // namespace feed
