/*
 * Limits notifications per summary and sends them over D-Bus without blocking. Notify either sends
 * at once or counts the message in that summary's Gate and starts a timer; the timer leads to
 * SendHeld, which reports the count. Replies arrive later through the event loop and store the id
 * that the next "N more" replaces.
 */
#include "watch/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QTimer>

namespace watch {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, const QString& desktopEntry, QObject* parent)
    : QObject(parent), bus_(bus), desktopEntry_(desktopEntry)
{
}

// The ampersand must go first: "<" becomes "&lt;", whose own ampersand would otherwise be escaped
// again.
QString DesktopNotifier::Escaped(QString text)
{
    // The three that markup reads; a quote means nothing outside a tag.
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

void DesktopNotifier::Notify(const QString& summary, const QString& body)
{
    Gate& gate = gates_[summary];
    const auto now = std::chrono::steady_clock::now();
    // With a 5000 ms interval and a first send at 0, messages at 1000 and 2000 are held, and the
    // timer reports "2 more" at about 5000. While any are held, new ones join the count instead of
    // overtaking it.
    if (!gate.sentOnce || (gate.held == 0 && now - gate.lastSent >= interval_)) {
        Send(summary, body, gate, false);
        return;
    }
    ++gate.held;
    if (!gate.timer) {
        gate.timer = new QTimer(this);
        gate.timer->setSingleShot(true);
        connect(gate.timer, &QTimer::timeout, this, [this, summary] { SendHeld(summary); });
    }
    if (!gate.timer->isActive()) {
        const auto due =
            std::chrono::duration_cast<std::chrono::milliseconds>(gate.lastSent + interval_ - now);
        gate.timer->start(std::max(due, std::chrono::milliseconds(0)));
    }
}

void DesktopNotifier::SendHeld(const QString& summary)
{
    Gate& gate = gates_[summary];
    const int held = std::exchange(gate.held, 0);
    if (held > 0)
        Send(summary, tr("%n more", "matches held back within the interval", held), gate, true);
}

void DesktopNotifier::Send(const QString& summary, const QString& body, Gate& gate, bool replaceLast)
{
    // Id 0 asks the service for a new notification.
    const quint32 replaces = replaceLast ? gate.id : 0;
    // Recorded before the connection check, so the interval runs even when nothing can be sent.
    gate.lastSent = std::chrono::steady_clock::now();
    gate.sentOnce = true;
    if (!bus_.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
    // The service expects these exact argument types, hence the explicit qint32; -1 leaves the
    // expiry time to it.
    call << QGuiApplication::applicationDisplayName() << replaces << desktopEntry_ << summary << Escaped(body)
         << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<quint32> reply = *done;
                // A failed call keeps the earlier id.
                if (!reply.isError())
                    gates_[summary].id = reply.value();
                done->deleteLater();
                emit answered();
            });
}

} // namespace watch
