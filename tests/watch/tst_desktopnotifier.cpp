// Notifications as a notification server receives them on a session bus of the test's own: their texts,
// the markup a bulletin could hold made plain, and the rate limit with its "N more" in place of the last
// one; and a bus with no server on it.

#include "watch/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using watch::DesktopNotifier;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

struct Received {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QVariantMap hints;
    uint id = 0;
};

// The service as a desktop offers it, as far as Notify goes.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Received> received;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int)
    {
        const uint id = replacesId != 0 ? replacesId : ++lastId_;
        received.append({appName, replacesId, appIcon, summary, body, hints, id});
        return id;
    }

private:
    uint lastId_ = 100;
};

} // namespace

class TestDesktopNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void textsAsTheServerReadsThem();
    void floodIsOneNotificationAndNMoreInItsPlace();
    void noServiceIsNoError();

private:
    QDBusConnection Client(const QString& name) { return QDBusConnection::connectToBus(address_, name); }

    QTemporaryDir config_;
    QProcess bus_;
    QString address_;
    NotificationServer* server_ = nullptr;
    int round_ = 0;
};

void TestDesktopNotifier::initTestCase()
{
    // A session bus of the test's own: nothing reaches the desktop the test runs on, if it has one; and
    // no services to start on demand, so that a notification server installed here is not one on the bus.
    QVERIFY(config_.isValid());
    QFile config(config_.filePath(QStringLiteral("session.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
                 "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
                 "receive_sender=\"*\"/><allow own=\"*\"/></policy>\n"
                 "</busconfig>\n");
    config.close();
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QVERIFY2(bus_.waitForStarted(), "dbus-daemon did not start");
    QTRY_VERIFY(bus_.canReadLine());
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
}

void TestDesktopNotifier::cleanupTestCase()
{
    bus_.terminate();
    bus_.waitForFinished();
}

void TestDesktopNotifier::init()
{
    ++round_;
    QDBusConnection serverBus = Client(QStringLiteral("server%1").arg(round_));
    QVERIFY(serverBus.isConnected());
    server_ = new NotificationServer;
    QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), server_,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
}

void TestDesktopNotifier::cleanup()
{
    QDBusConnection serverBus(QStringLiteral("server%1").arg(round_));
    serverBus.unregisterService(kService);
    serverBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(serverBus.name());
    delete server_;
    server_ = nullptr;
}

void TestDesktopNotifier::textsAsTheServerReadsThem()
{
    DesktopNotifier notifier(Client(QStringLiteral("client%1").arg(round_)), QStringLiteral("dravik-demo"));
    notifier.Notify(QStringLiteral("gold <price>"),
                    QStringLiteral("GOLD <b>up</b> & \"away\"\nsecond line <img src=x>"));
    QTRY_COMPARE(server_->received.size(), 1);
    const Received& got = server_->received[0];
    QCOMPARE(got.appName, QGuiApplication::applicationDisplayName());
    QCOMPARE(got.replacesId, 0u);
    QCOMPARE(got.appIcon, QStringLiteral("dravik-demo"));
    QCOMPARE(got.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("dravik-demo"));
    // The summary is plain text to the service; the body is markup to it, so the bulletin's own
    // brackets and ampersands are escaped there.
    QCOMPARE(got.summary, QStringLiteral("gold <price>"));
    QCOMPARE(got.body,
             QStringLiteral("GOLD &lt;b&gt;up&lt;/b&gt; &amp; \"away\"\nsecond line &lt;img src=x&gt;"));
}

void TestDesktopNotifier::floodIsOneNotificationAndNMoreInItsPlace()
{
    DesktopNotifier notifier(Client(QStringLiteral("client%1").arg(round_)), QStringLiteral("dravik-demo"));
    notifier.SetInterval(400ms);
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    for (int i = 0; i < 5; ++i)
        notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold %1").arg(i));
    notifier.Notify(QStringLiteral("oil"), QStringLiteral("oil 0"));
    // The first of each entry at once; the others are held.
    QTRY_COMPARE(answered.size(), 2);
    QCOMPARE(server_->received.size(), 2);
    QCOMPARE(server_->received[0].body, QStringLiteral("gold 0"));
    QCOMPARE(server_->received[1].body, QStringLiteral("oil 0"));
    const uint goldId = server_->received[0].id;

    // Once the interval is over: one notification for the four held, in place of the first.
    QTRY_COMPARE(server_->received.size(), 3);
    QCOMPARE(server_->received[2].summary, QStringLiteral("gold"));
    QCOMPARE(server_->received[2].body, QStringLiteral("4 more"));
    QCOMPARE(server_->received[2].replacesId, goldId);

    // More within the next interval: held again, told again in the same place.
    notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold 5"));
    notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold 6"));
    QTRY_COMPARE(server_->received.size(), 4);
    QCOMPARE(server_->received[3].body, QStringLiteral("2 more"));
    QCOMPARE(server_->received[3].replacesId, goldId);
    QTest::qWait(100);
    QCOMPARE(server_->received.size(), 4);

    // After a quiet interval, a match is a notification of its own again.
    QTest::qWait(500);
    notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold 7"));
    QTRY_COMPARE(server_->received.size(), 5);
    QCOMPARE(server_->received[4].body, QStringLiteral("gold 7"));
    QCOMPARE(server_->received[4].replacesId, 0u);
}

void TestDesktopNotifier::noServiceIsNoError()
{
    cleanup();
    QDBusConnection client = Client(QStringLiteral("client%1").arg(round_));
    QVERIFY(!client.interface()->isServiceRegistered(kService));
    DesktopNotifier notifier(client, QStringLiteral("dravik-demo"));
    notifier.SetInterval(50ms);
    QSignalSpy answered(&notifier, &DesktopNotifier::answered);
    notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold 0"));
    notifier.Notify(QStringLiteral("gold"), QStringLiteral("gold 1"));
    // The bus answers that no one is there, the first call and the "1 more" alike.
    QTRY_COMPARE(answered.size(), 2);

    // And with no bus at all, nothing is sent.
    DesktopNotifier unconnected(QDBusConnection(QStringLiteral("no such bus")),
                                QStringLiteral("dravik-demo"));
    unconnected.Notify(QStringLiteral("gold"), QStringLiteral("gold 0"));
    init();
}

QTEST_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
