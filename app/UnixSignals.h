#pragma once

// SIGTERM, SIGINT and SIGHUP (a logout, `systemctl --user stop`, `kill`, Ctrl+C in a terminal) close the
// window the way its close button does, so the recording is written out and closed and the program ends
// with exit code 0. Qt's pattern for calling Qt from a Unix signal: the handler only writes a byte to a
// socket pair, and a socket notifier on the other end does the closing on the event loop.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace app {

class UnixSignals : public QObject {
    Q_OBJECT

public:
    /// Takes the signals for as long as it lives. Made before the window and gone after it, a signal
    /// that comes while the window is being destroyed waits for it; a second signal of the same kind
    /// ends the program as the system would.
    explicit UnixSignals(QObject* parent = nullptr);
    /// Gives the signals back to the system.
    ~UnixSignals() override;

    /// The window a signal closes.
    void CloseOnSignal(QWidget& window) { window_ = &window; }

    /// Whether the handlers are in place; false when the socket pair could not be made.
    bool Installed() const { return notifier_ != nullptr; }

private:
    void SignalArrived();

    QPointer<QWidget> window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
