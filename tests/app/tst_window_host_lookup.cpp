// The local host's name and address come from a resolver that may be slow or hang: the window is built,
// listens and goes away without waiting for it, and fills in what the answer belongs to when it comes.

#include "app/FeedSession.h"
#include "tests/app/WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

QString ListeningText(std::uint16_t port)
{
    return QStringLiteral(" Listening on port: %1").arg(port);
}

udp::LocalHost HostAsLookedUp(WindowFixture& window)
{
    return udptest::LookUpLocalHost(window.form().Session().Listener(), udp::HostQuery::NameAndAddress);
}

} // namespace

class WindowHostLookupTest : public QObject {
    Q_OBJECT

private slots:
    void reportTakesTheHostLinesWhenTheResolverAnswers();
    void listeningTextTakesTheAddressWhenTheResolverAnswers();
    void lateAddressLeavesALaterStatusAlone();
    void windowGoesWithoutWaitingForTheResolver();
};

void WindowHostLookupTest::reportTakesTheHostLinesWhenTheResolverAnswers()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->HoldLookups();
    // Built while the resolver hangs: a window that waited for it would never be.
    WindowFixture window(faults);
    const QStringList before = window.LogLines();
    QCOMPARE(before.size(), 6);
    QCOMPARE(before.first(), QStringLiteral("RichEdit1"));
    QVERIFY(before[1].startsWith(QStringLiteral("WinSocket Version: ")));
    QVERIFY(before[2].startsWith(QStringLiteral("Description: ")));
    QVERIFY(before[3].startsWith(QStringLiteral("SystemStatus: ")));
    QCOMPARE(before.mid(4), (QStringList{QString(), QString()}));
    QCOMPARE(window.form().StatusText(), QString());

    faults->ReleaseLookups();
    const udp::LocalHost host = HostAsLookedUp(window);
    QTRY_COMPARE(window.LogLines().size(), 9);
    QCOMPARE(window.LogLines().mid(4),
             (QStringList{QString(), QStringLiteral("Local Host Name: ") + QString::fromStdString(host.name),
                          QStringLiteral("Local Host Address: ") + QString::fromStdString(host.address),
                          QString(), QString()}));
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowHostLookupTest::listeningTextTakesTheAddressWhenTheResolverAnswers()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture window(faults);
    faults->HoldLookups();
    QVERIFY(window.Start());
    // Listening at once, the text without the address it waits for.
    QCOMPARE(window.form().StatusText(), ListeningText(window.port()));
    QVERIFY(window.Deliver("heard while the resolver hangs"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("heard while the resolver hangs"));

    // The datagram emptied the status line; the next Start's text waits for its own answer.
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.Start());
    QCOMPARE(window.form().StatusText(), ListeningText(window.port()));
    faults->ReleaseLookups();
    const QString address = QString::fromStdString(HostAsLookedUp(window).address);
    QTRY_COMPARE(window.form().StatusText(), address + ListeningText(window.port()));
}

void WindowHostLookupTest::lateAddressLeavesALaterStatusAlone()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture window(faults);
    faults->HoldLookups();
    QVERIFY(window.Start());
    QTRY_COMPARE(faults->HeldLookups(), 1);
    QVERIFY(window.Deliver("x"));
    QCOMPARE(window.form().StatusText(), QString());

    faults->ReleaseLookups();
    QTRY_COMPARE(faults->HeldLookups(), 0);
    // A moment for the answer to arrive and be passed over.
    QTest::qWait(100);
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowHostLookupTest::windowGoesWithoutWaitingForTheResolver()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->HoldLookups();
    auto window = std::make_unique<WindowFixture>(faults);
    QVERIFY(window->Start());
    QTRY_COMPARE(faults->HeldLookups(), 2);
    // Gone while both lookups hang: a window that waited for them would never go.
    window.reset();
    faults->ReleaseLookups();
    // Their threads let go of the socket layer, and with it of the faults, once they have their answers.
    QTRY_COMPARE(faults.use_count(), 1L);
}

QTEST_MAIN(WindowHostLookupTest)
#include "tst_window_host_lookup.moc"
