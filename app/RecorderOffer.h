#pragma once

// When Start Listen finds its port taken by a recorder that writes into the recordings' folder, the window
// offers to follow what it records: a small box whose default button follows.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QMessageBox;
class QWidget;

namespace app {

/// A live recorder that holds a port.
struct RecorderOnPort {
    std::uint16_t port = 0;
    /// The address it is bound to; empty: every address.
    std::string bind;
    std::int64_t pid = 0;
};

/// Which live recorder holds `port`, if one does.
using RecorderLookup = std::function<std::optional<RecorderOnPort>(std::uint16_t port)>;

/// The recorders of this machine, as they say where they are.
RecorderLookup LiveRecorderLookup();

/// The offer, over `parent`, not yet shown; it deletes itself when closed. Its "Follow" button is the
/// default, so Enter follows.
QMessageBox* MakeFollowOffer(const RecorderOnPort& holder, QWidget* parent);

} // namespace app
