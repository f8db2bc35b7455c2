// The bell: each ring is heard through the desktop's event sound, or as the platform's beep where that
// cannot play, or not at all where there is neither; a ring never waits for a sound server, rings during a
// sound are heard once after it, and the bell goes only once the sound it was making is made.

#include "sound/Bell.h"
#include "tests/sound/FakeSound.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using sound::Bell;
using sound::PlayResult;

Q_DECLARE_METATYPE(PlayResult)

namespace {

constexpr int kWaitMs = 5000;

struct Heard {
    std::shared_ptr<FakeSoundState> sound = std::make_shared<FakeSoundState>();
    int beeps = 0;
    bool beepsOnRingingThread = true;
};

std::unique_ptr<Bell> MakeBell(Heard& heard, bool library, bool beep)
{
    Bell::SoundFactory factory;
    if (library)
        factory = [state = heard.sound]() -> std::unique_ptr<sound::EventSound> {
            return std::make_unique<FakeSound>(state);
        };
    std::function<void()> beeper;
    if (beep)
        beeper = [&heard, thread = QThread::currentThread()] {
            ++heard.beeps;
            heard.beepsOnRingingThread = heard.beepsOnRingingThread && QThread::currentThread() == thread;
        };
    return std::make_unique<Bell>(std::move(factory), std::move(beeper));
}

} // namespace

class BellTest : public QObject {
    Q_OBJECT

private slots:
    void eachRingIsHeardAsTheDesktopAllows_data();
    void eachRingIsHeardAsTheDesktopAllows();
    void ringsDuringASoundAreHeardOnceAfterIt();
    void goingWaitsForTheSoundBeingMade();
};

void BellTest::eachRingIsHeardAsTheDesktopAllows_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<PlayResult>("answer");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("beeps");

    QTest::newRow("the event sound plays") << true << true << PlayResult::Played << true << 2 << 0;
    QTest::newRow("event sounds turned off: no beep either")
        << true << true << PlayResult::Silenced << true << 2 << 0;
    QTest::newRow("no event-sound library: the beep")
        << false << true << PlayResult::Played << true << 0 << 2;
    QTest::newRow("no sound server: the beep") << true << false << PlayResult::Played << true << 0 << 2;
    QTest::newRow("a failed play: the beep from then on")
        << true << true << PlayResult::Failed << true << 1 << 2;
    QTest::newRow("nothing to sound with") << false << true << PlayResult::Played << false << 0 << 0;
}

void BellTest::eachRingIsHeardAsTheDesktopAllows()
{
    QFETCH(bool, library);
    QFETCH(bool, opens);
    QFETCH(PlayResult, answer);
    QFETCH(bool, beep);
    QFETCH(int, plays);
    QFETCH(int, beeps);

    Heard heard;
    heard.sound->opens = opens;
    heard.sound->answer = answer;
    const std::unique_ptr<Bell> bell = MakeBell(heard, library, beep);
    const int interval = int(Bell::Interval.count());
    bell->Ring();
    if (plays + beeps > 0)
        QTRY_VERIFY_WITH_TIMEOUT(heard.sound->Plays() + heard.beeps > 0, kWaitMs);
    // Past the interval, the next ring is a sound of its own.
    QTest::qWait(2 * interval);
    bell->Ring();
    QTRY_COMPARE_WITH_TIMEOUT(heard.sound->Plays(), plays, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(heard.beeps, beeps, kWaitMs);
    QTest::qWait(3 * interval);
    QCOMPARE(heard.sound->Plays(), plays);
    QCOMPARE(heard.beeps, beeps);
    QVERIFY(heard.beepsOnRingingThread);
    QCOMPARE(heard.sound->opened, library ? 1 : 0);
}

void BellTest::ringsDuringASoundAreHeardOnceAfterIt()
{
    Heard heard;
    heard.sound->Hold();
    const std::unique_ptr<Bell> bell = MakeBell(heard, true, true);
    bell->Ring();
    QTRY_COMPARE_WITH_TIMEOUT(heard.sound->PlaysStarted(), 1, kWaitMs);
    // A flood while the sound server keeps the bell waiting: every ring returns at once.
    for (int ring = 0; ring < 50000; ++ring)
        bell->Ring();
    heard.sound->Release();
    QTRY_COMPARE_WITH_TIMEOUT(heard.sound->Plays(), 2, kWaitMs);
    QTest::qWait(3 * int(Bell::Interval.count()));
    QCOMPARE(heard.sound->Plays(), 2);
    QCOMPARE(heard.beeps, 0);
}

void BellTest::goingWaitsForTheSoundBeingMade()
{
    Heard heard;
    heard.sound->answer = PlayResult::Failed;
    heard.sound->Hold();
    auto bell = MakeBell(heard, true, true);
    bell->Ring();
    QTRY_COMPARE_WITH_TIMEOUT(heard.sound->PlaysStarted(), 1, kWaitMs);

    // The sound server answers two seconds after the bell begins to go, unless the bell is gone before.
    std::mutex mutex;
    std::condition_variable wake;
    bool gone = false;
    std::atomic<bool> answered = false;
    std::thread server([&] {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(2), [&gone] { return gone; });
        answered = true;
        heard.sound->Release();
    });
    bell.reset();
    const bool answeredBeforeGone = answered;
    {
        const std::lock_guard lock(mutex);
        gone = true;
    }
    wake.notify_all();
    server.join();
    QVERIFY(answeredBeforeGone);
    // The play it was in is over, and nothing more sounds: not even the beep it would have posted.
    QCOMPARE(heard.sound->Plays(), 1);
    QTest::qWait(3 * int(Bell::Interval.count()));
    QCOMPARE(heard.beeps, 0);
}

QTEST_GUILESS_MAIN(BellTest)
#include "tst_bell.moc"
