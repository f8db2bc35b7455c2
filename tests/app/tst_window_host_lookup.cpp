// The local host's name and address come from a resolver that may be slow or hang; here it hangs until the
// test lets it answer. The window is built, listens and closes without waiting for it: the start-up report
// keeps the top of the log with its host lines' labels, and the answer fills in their values there, below
// none of the feed's entries, and the listening text's address. However often Start is pressed, one
// question waits on the resolver.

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

QStringList ReportLines(const QString& name, const QString& address)
{
    return {QStringLiteral("Local Host Name: ") + name, QStringLiteral("Local Host Address: ") + address,
            QString()};
}

} // namespace

class WindowHostLookupTest : public QObject {
    Q_OBJECT

private slots:
    void reportKeepsTheTopAndTakesTheLateAnswerInPlace();
    void lateNameFailureShowsOnlyOnAnUntouchedStatusLine_data();
    void lateNameFailureShowsOnlyOnAnUntouchedStatusLine();
    void listeningTextTakesTheAddressWhenTheResolverAnswers();
    void lateAddressLeavesALaterStatusAlone();
    void everyStartSharesTheOneQuestionInFlight();
};

void WindowHostLookupTest::reportKeepsTheTopAndTakesTheLateAnswerInPlace()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->HoldLookups();
    // Built while the resolver hangs: a window that waited for it would never be.
    WindowFixture window(faults);
    const QStringList before = window.LogLines();
    QCOMPARE(before.size(), kReportLines + 1);
    QCOMPARE(before.first(), QStringLiteral("RichEdit1"));
    QVERIFY(before[1].startsWith(QStringLiteral("WinSocket Version: ")));
    QVERIFY(before[2].startsWith(QStringLiteral("Description: ")));
    QVERIFY(before[3].startsWith(QStringLiteral("SystemStatus: ")));
    QCOMPARE(before.mid(4),
             QStringList{QString()} + ReportLines(QString(), QString()) + QStringList{QString()});
    QCOMPARE(window.form().StatusText(), QString());

    // The feed's entries come below the report while it waits, and stay there when the answer comes.
    QVERIFY(window.Start());
    QVERIFY(window.Deliver(LoggedDatagram("first entry")));
    QVERIFY(window.Deliver(LoggedDatagram("second entry")));
    QCOMPARE(window.LogAfter(kReportLines), QStringLiteral("first entry\nsecond entry\n"));
    faults->ReleaseLookups();
    QTRY_COMPARE(window.LogLines().mid(5, 3),
                 ReportLines(QStringLiteral("feed-desk"), QStringLiteral("192.0.2.17")));
    QCOMPARE(window.LogLines().mid(0, 5), before.mid(0, 5));
    QCOMPARE(window.LogAfter(kReportLines), QStringLiteral("first entry\nsecond entry\n"));
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowHostLookupTest::lateNameFailureShowsOnlyOnAnUntouchedStatusLine_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("status");
    QTest::newRow("nothing shown since the report: the failure")
        << false << QStringLiteral("File name is too long");
    // The failure is older than what Start showed, and Start's own query went fine.
    QTest::newRow("Start showed its text since: the text stays")
        << true << QStringLiteral("192.0.2.17 Listening on port: {port}");
}

void WindowHostLookupTest::lateNameFailureShowsOnlyOnAnUntouchedStatusLine()
{
    QFETCH(bool, started);
    QFETCH(QString, status);
    auto faults = std::make_shared<udptest::Faults>();
    faults->Fail(udptest::Call::HostName, ENAMETOOLONG);
    faults->HoldLookups();
    WindowFixture window(faults);
    QCOMPARE(window.form().StatusText(), QString());
    if (started)
        QVERIFY(window.Start());
    faults->ReleaseLookups();
    QTRY_COMPARE(window.form().StatusText(),
                 status.replace(QStringLiteral("{port}"), QString::number(window.port())));
    QCOMPARE(window.LogLines().mid(5, 3), ReportLines(QString(), QStringLiteral("192.0.2.17")));
}

void WindowHostLookupTest::listeningTextTakesTheAddressWhenTheResolverAnswers()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture window(faults);
    QTRY_COMPARE(window.LogLines().mid(5, 3),
                 ReportLines(QStringLiteral("feed-desk"), QStringLiteral("192.0.2.17")));
    faults->HoldLookups();
    QVERIFY(window.Start());
    // Listening at once, the text without the address it waits for.
    QCOMPARE(window.form().StatusText(), ListeningText(window.port()));
    QVERIFY(window.Deliver("heard while the resolver hangs"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("heard while the resolver hangs"));

    // The datagram emptied the status line; the next Start's text waits for the same answer.
    QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QVERIFY(window.Start());
    QCOMPARE(window.form().StatusText(), ListeningText(window.port()));
    faults->ReleaseLookups();
    QTRY_COMPARE(window.form().StatusText(), QStringLiteral("192.0.2.17") + ListeningText(window.port()));
}

void WindowHostLookupTest::lateAddressLeavesALaterStatusAlone()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture window(faults);
    QTRY_COMPARE(window.LogLines().mid(5, 3),
                 ReportLines(QStringLiteral("feed-desk"), QStringLiteral("192.0.2.17")));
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

void WindowHostLookupTest::everyStartSharesTheOneQuestionInFlight()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->HoldLookups();
    auto window = std::make_unique<WindowFixture>(faults);
    QTRY_COMPARE(faults->HeldLookups(), 1);
    for (int start = 0; start < 5; ++start) {
        QVERIFY(window->Start());
        QTest::mouseClick(window->ui().stopButton, Qt::LeftButton);
    }
    QVERIFY(window->Start());
    QCOMPARE(faults->HeldLookups(), 1);
    // Closing does not wait for the resolver: the window is off the screen at once.
    window->form().close();
    QVERIFY(!window->form().isVisible());

    faults->ReleaseLookups();
    window.reset();
    // The one question was asked once, and its thread is gone with the window.
    QCOMPARE(faults->Count(udptest::Call::FirstIPv4Address), 1);
    QCOMPARE(faults.use_count(), 1L);
}

QTEST_MAIN(WindowHostLookupTest)
#include "tst_window_host_lookup.moc"
