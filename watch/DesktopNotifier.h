#pragma once

// Desktop notifications through the freedesktop notification service on the session bus. Calls never
// wait for the bus: a reply comes when it comes, and no service (or no bus) is no error, only no
// notification. A flood never floods the desktop: each summary gets at most one notification an
// interval; what comes within it is counted, and one "N more" notification replaces the last one
// once the interval is over.

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <map>

class QDBusPendingCallWatcher;
class QTimer;

namespace watch {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultInterval{5000};

    /// Notifies through `bus`; one that is not connected notifies nothing. Notifications name the
    /// program's icon and desktop entry, `desktopEntry` (its file name without ".desktop").
    explicit DesktopNotifier(const QDBusConnection& bus, const QString& desktopEntry,
                             QObject* parent = nullptr);

    /// The shortest time between two notifications with one summary.
    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }

    /// Tells the desktop `body`, plain text, under `summary`; or counts it towards the next "N more".
    void Notify(const QString& summary, const QString& body);

    /// `text` as plain text to a service that may read markup.
    static QString Escaped(QString text);

signals:
    /// The service answered a notification (with its id) or failed it; for those who wait on the bus.
    void answered();

private:
    struct Gate {
        std::chrono::steady_clock::time_point lastSent;
        bool sentOnce = false;
        /// The service's id of the last notification, which "N more" replaces; 0 until it answers.
        quint32 id = 0;
        int held = 0;
        QTimer* timer = nullptr;
    };

    /// `replaceLast`: in place of the summary's last notification, once the service told its id.
    void Send(const QString& summary, const QString& body, Gate& gate, bool replaceLast);
    void SendHeld(const QString& summary);

    QDBusConnection bus_;
    QString desktopEntry_;
    std::chrono::milliseconds interval_ = DefaultInterval;
    std::map<QString, Gate> gates_;
};

} // namespace watch
