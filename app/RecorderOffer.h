#pragma once

// When Start Listen finds its port taken, the window asks which recorder holds it, on a thread of its own
// (the recorders say so in files of the recordings' folder, and the UI thread never waits on a disk).
// A recorder that does is offered to follow: a small box whose default button follows.

#include "recording/RecorderPresence.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class QWidget;

namespace app {

class RecorderOffer : public QObject {
    Q_OBJECT

public:
    /// Which live recorder holds `port`, if one does; called on the offer's thread.
    using Lookup = std::function<std::optional<recording::RecorderInfo>(std::uint16_t port)>;

    /// Offers over `window`, which owns it; looks in the recordings' folder unless told another lookup.
    explicit RecorderOffer(QWidget* window);
    /// Waits for a lookup still going on.
    ~RecorderOffer() override;
    RecorderOffer(const RecorderOffer&) = delete;
    RecorderOffer& operator=(const RecorderOffer&) = delete;

    void SetLookup(Lookup lookup) { lookup_ = std::move(lookup); }

    /// Asks which recorder holds `port`, and offers it when one does; a question still out is answered
    /// first, and this one is passed over.
    void Ask(std::uint16_t port);

signals:
    /// The lookup answered: whether a recorder holds the port, and so whether the offer is shown.
    void answered(bool found);
    /// The operator chose to follow.
    void followChosen();

private:
    void Offer(const std::optional<recording::RecorderInfo>& holder);

    QWidget* window_;
    Lookup lookup_;
    std::thread question_;
    bool asking_ = false;
};

} // namespace app
