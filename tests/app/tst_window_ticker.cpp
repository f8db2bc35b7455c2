// The ticker of the real window while nobody can see it: the window hidden, minimised by the program, or
// minimised by the desktop's window manager (in a session of tests/desktop/openbox-session.sh). Its
// thread takes no step meanwhile; a bulletin that comes is kept at the distance the text stood at, and
// the motion goes on from there once the window is shown again.

#include "tests/app/WindowFixture.h"
#include "tests/support/TickerCounter.h"
#include "ticker/Ticker.h"
#include "ticker/TickerProbe.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

enum class Away { Hidden, Minimised, MinimisedByWindowManager };

// Asks the window manager, as its minimise button does; true once it has done it.
bool AskWindowManager(const QString& command, const QWidget& window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {command, QStringLiteral("--sync"), QString::number(window.winId())});
    return xdotool.waitForFinished(kWaitMs) && xdotool.exitCode() == 0;
}

bool SendAway(Away how, QWidget& window)
{
    switch (how) {
    case Away::Hidden:
        window.hide();
        return true;
    case Away::Minimised:
        window.showMinimized();
        return true;
    case Away::MinimisedByWindowManager:
        return AskWindowManager(QStringLiteral("windowminimize"), window);
    }
    return false;
}

bool BringBack(Away how, QWidget& window)
{
    switch (how) {
    case Away::Hidden:
        window.show();
        return true;
    case Away::Minimised:
        window.showNormal();
        return true;
    case Away::MinimisedByWindowManager:
        return AskWindowManager(QStringLiteral("windowactivate"), window);
    }
    return false;
}

struct Motion {
    long long steps = 0;
    long long passes = 0;
    int distance = 0;
};

// Steps and passes are told under the lock the snapshot takes: counts unchanged across it are its own.
Motion Read(const ticker::Ticker& ticker, const load::TickerCounter& counter)
{
    for (;;) {
        const load::TickerCounter::Counts counts = counter.Read();
        const ticker::TickerSnapshot snapshot = ticker.Snapshot();
        if (counter.Read() == counts)
            return {counts.steps, counts.passes, snapshot.distance};
    }
}

} // namespace

Q_DECLARE_METATYPE(Away)

class WindowTickerTest : public QObject {
    Q_OBJECT

private slots:
    void standsStillWhileNobodySeesItAndGoesOnFromThere_data();
    void standsStillWhileNobodySeesItAndGoesOnFromThere();
};

void WindowTickerTest::standsStillWhileNobodySeesItAndGoesOnFromThere_data()
{
    QTest::addColumn<Away>("how");
    QTest::newRow("window hidden") << Away::Hidden;
    QTest::newRow("window minimised") << Away::Minimised;
    QTest::newRow("minimised by the window manager") << Away::MinimisedByWindowManager;
}

void WindowTickerTest::standsStillWhileNobodySeesItAndGoesOnFromThere()
{
    QFETCH(Away, how);
    if (how == Away::MinimisedByWindowManager && qEnvironmentVariableIsEmpty("DRAVIK_WINDOW_MANAGER"))
        QSKIP("needs a window manager: run in tests/desktop/openbox-session.sh");
    WindowFixture fixture;
    ticker::Ticker& ticker = *fixture.ui().ticker;
    const load::TickerCounter counter(ticker);
    QVERIFY(fixture.Start());
    QTRY_VERIFY_WITH_TIMEOUT(ticker.Snapshot().distance >= 20, kWaitMs);

    QVERIFY(SendAway(how, fixture.form()));
    QTRY_VERIFY_WITH_TIMEOUT(!ticker.Moving(), kWaitMs);
    const Motion held = Read(ticker, counter);
    QTest::qWait(200);
    const Motion still = Read(ticker, counter);
    QCOMPARE(still.steps, held.steps);
    QCOMPARE(still.distance, held.distance);

    // The window goes on handling datagrams; the bulletin's text waits where the old one stood.
    const QString before = ticker.Text();
    QVERIFY(fixture.Deliver("/M80 Gold is up"));
    QVERIFY(ticker.Text() != before);
    QVERIFY(ticker.Text().contains(QStringLiteral("Gold is up")));
    const Motion kept = Read(ticker, counter);
    QCOMPARE(kept.steps, held.steps);
    QCOMPARE(kept.distance, held.distance);

    QVERIFY(BringBack(how, fixture.form()));
    QTRY_VERIFY_WITH_TIMEOUT(ticker.Moving(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= held.steps + 3, kWaitMs);
    const Motion resumed = Read(ticker, counter);
    QCOMPARE(resumed.passes, held.passes);
    QCOMPARE(static_cast<long long>(resumed.distance - held.distance), resumed.steps - held.steps);
}

QTEST_MAIN(WindowTickerTest)
#include "tst_window_ticker.moc"
