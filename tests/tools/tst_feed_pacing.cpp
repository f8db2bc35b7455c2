#include "tests/tools/FeedRecordings.h"
#include "tools/sender/Pacer.h"

#include <QtTest>

#include <cmath>
#include <thread>

using namespace sender;
using namespace std::chrono_literals;

namespace {

// 2026-12-15T16:00:01.123456Z, the first arrival of the rows.

// Arrival times as the rows write them: milliseconds after kFirstArrival, "-" for none.
std::vector<std::optional<std::int64_t>> Arrivals(const QStringList& milliseconds)
{
    // Rows are in milliseconds, arrivals in microseconds, hence the factor 1000. Rounding guards
    // against a product that lands just under a whole number, where a cast would lose a
    // microsecond.
    std::vector<std::optional<std::int64_t>> arrivals;
    for (const QString& text : milliseconds) {
        if (text == "-")
            arrivals.push_back(std::nullopt);
        else
            arrivals.push_back(kFirstArrival + std::llround(text.toDouble() * 1000));
    }
    return arrivals;
}

// Converts to floating point so that short offsets keep their fraction: 6 microseconds give 0.006.
double Milliseconds(Pacer::Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

class TestFeedPacing : public QObject {
    Q_OBJECT

private slots:
    void evenSpacingCountsFromTheStart_data();
    void evenSpacingCountsFromTheStart();
    void recordedSpacingRepeatsInRounds_data();
    void recordedSpacingRepeatsInRounds();
    void noArrivalTimesNoSpacing_data();
    void noArrivalTimesNoSpacing();
    void stallMovesTheScheduleOn_data();
    void stallMovesTheScheduleOn();
    void stopEndsALongWait();
};

void TestFeedPacing::evenSpacingCountsFromTheStart_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<QList<double>>("offsets");

    // Datagram n is due at n * 1000 / 10 ms.
    QTest::newRow("ten a second") << 10.0 << QList<double>{0, 100, 200, 300};
    QTest::newRow("one every two seconds") << 0.5 << QList<double>{0, 2000, 4000};
    QTest::newRow("as fast as possible") << 0.0 << QList<double>{0, 0, 0};
}

void TestFeedPacing::evenSpacingCountsFromTheStart()
{
    QFETCH(double, perSecond);
    QFETCH(QList<double>, offsets);

    const Pacer pacer(perSecond);
    QList<double> actual;
    for (qsizetype n = 0; n < offsets.size(); ++n)
        actual << Milliseconds(pacer.Offset(static_cast<std::uint64_t>(n)));
    QCOMPARE(actual, offsets);
}

// After its last datagram the recording starts over, one mean spacing later: the last offset
// divided by the number of gaps. For 0, 100, 1000 that is 1000 / 2 = 500, so the second round
// starts at 1500 and the third at 3000.
void TestFeedPacing::recordedSpacingRepeatsInRounds_data()
{
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QList<double>>("offsets"); // two rounds and the start of a third

    QTest::newRow("spaced, rounds the mean spacing apart")
        << QStringList{"0", "300", "600"} << QList<double>{0, 300, 600, 900, 1200, 1500, 1800};
    QTest::newRow("uneven spacing") << QStringList{"0", "100", "1000"}
                                    << QList<double>{0, 100, 1000, 1500, 1600, 2500, 3000};
    QTest::newRow("microseconds kept")
        << QStringList{"0", "0.001", "0.004"} << QList<double>{0, 0.001, 0.004, 0.006, 0.007, 0.010, 0.012};
    // The datagram without a time still counts towards the gaps: 500 / 2 = 250, and the next round
    // starts at 750.
    QTest::newRow("no arrival line: right after the one before")
        << QStringList{"0", "-", "500"} << QList<double>{0, 0, 500, 750, 750, 1250, 1500};
    // Offsets count from the first known arrival, 100, so 300 becomes 200.
    QTest::newRow("first without an arrival line")
        << QStringList{"-", "100", "300"} << QList<double>{0, 0, 200, 300, 300, 500, 600};
    // The step from 1000 back to 400 counts as 0 and the one from 400 to 600 as 200, which gives
    // 1200. With a mean of 1200 / 3 = 400 the round lasts 1600 ms.
    QTest::newRow("clock set back while recording")
        << QStringList{"0", "1000", "400", "600"} << QList<double>{0, 1000, 1000, 1200, 1600, 2600, 2600};
    QTest::newRow("one datagram: a second apart") << QStringList{"0"} << QList<double>{0, 1000, 2000};
    QTest::newRow("all at once: a second apart")
        << QStringList{"0", "0", "-"} << QList<double>{0, 0, 0, 1000, 1000, 1000, 2000};
}

void TestFeedPacing::recordedSpacingRepeatsInRounds()
{
    QFETCH(QStringList, arrivals);
    QFETCH(QList<double>, offsets);

    // Read as a run reads them: one datagram at a time, round after round.
    const std::vector<std::optional<std::int64_t>> times = Arrivals(arrivals);
    RecordedSpacing spacing;
    QList<double> actual;
    for (qsizetype n = 0; n < offsets.size(); ++n) {
        const std::size_t inRound = static_cast<std::size_t>(n) % times.size();
        if (n > 0 && inRound == 0)
            spacing.NewRound();
        actual << Milliseconds(spacing.Next(times[inRound]));
    }
    QCOMPARE(actual, offsets);
}

// Neither row has a single known time; one would be enough for a spacing, as the row with one
// datagram above shows.
void TestFeedPacing::noArrivalTimesNoSpacing_data()
{
    QTest::addColumn<QStringList>("arrivals");

    QTest::newRow("no datagrams") << QStringList{};
    QTest::newRow("datagrams without arrival lines") << QStringList{"-", "-", "-"};
}

void TestFeedPacing::noArrivalTimesNoSpacing()
{
    QFETCH(QStringList, arrivals);

    RecordedSpacing spacing;
    for (const std::optional<std::int64_t>& arrival : Arrivals(arrivals))
        QCOMPARE(Milliseconds(spacing.Next(arrival)), 0.0);
}

void TestFeedPacing::stallMovesTheScheduleOn_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<QStringList>("arrivals"); // used instead of the rate when given

    QTest::newRow("evenly") << 5.0 << QStringList{};
    // Six datagrams, so the five that the test takes come from the first round.
    QTest::newRow("recorded") << 0.0 << QStringList{"0", "200", "400", "600", "800", "1000"};
}

void TestFeedPacing::stallMovesTheScheduleOn()
{
    QFETCH(double, perSecond);
    QFETCH(QStringList, arrivals);

    // 200 ms apart; after a stall of a second the four datagrams then due would go at once if the
    // schedule kept its place.
    Pacer pacer = arrivals.isEmpty() ? Pacer(perSecond) : Pacer::Recorded();
    std::vector<std::optional<std::int64_t>> times = Arrivals(arrivals);
    times.resize(5);
    const std::atomic<bool> stop{false};
    QVERIFY(pacer.WaitForNext(stop, times[0]));
    std::this_thread::sleep_for(1s);

    const auto resumed = Pacer::Clock::now();
    for (std::size_t i = 1; i <= 4; ++i)
        QVERIFY(pacer.WaitForNext(stop, times[i]));
    const double took = Milliseconds(Pacer::Clock::now() - resumed);
    QVERIFY2(took >= 400, qPrintable(QString("the four took %1 ms, as a burst").arg(took)));
}

void TestFeedPacing::stopEndsALongWait()
{
    // An hour's quiet in a recording must not hold up Ctrl-C.
    const std::vector<std::optional<std::int64_t>> times = Arrivals({"0", "3600000"});
    Pacer pacer = Pacer::Recorded();
    std::atomic<bool> stop{false};
    QVERIFY(pacer.WaitForNext(stop, times[0]));

    std::thread raise([&stop] {
        std::this_thread::sleep_for(100ms);
        stop = true;
    });
    const auto waiting = Pacer::Clock::now();
    const bool sent = pacer.WaitForNext(stop, times[1]);
    const double took = Milliseconds(Pacer::Clock::now() - waiting);
    raise.join();
    QVERIFY(!sent);
    QVERIFY2(took < 60000, qPrintable(QString("stopped after %1 ms").arg(took)));
}

QTEST_APPLESS_MAIN(TestFeedPacing)
#include "tst_feed_pacing.moc"
