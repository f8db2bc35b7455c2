#include "tests/support/TickerCounter.h"
#include "tests/ticker/WholeText.h"
#include "ticker/ShapedText.h"
#include "ticker/Ticker.h"
#include "ticker/TickerProbe.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace ticker;
using load::TickerCounter;
using tickertest::RenderWholeText;
using tickertest::WholeText;

class TestTicker : public QObject {
    Q_OBJECT

private slots:
    void textRoundTripsExactly_data();
    void textRoundTripsExactly();
    void equalTextChangesNothing_data();
    void equalTextChangesNothing();
    void manyTextsBetweenStepsRenderOnce();
    void newTextKeepsThePosition();
    void resizeRecomputesTheGap_data();
    void resizeRecomputesTheGap();
    void movesOnlyWhileShownAndActive();
    void pauseHoldsThePositionAndGoesOnFromIt();
    void standsStillWhileNotShownAndGoesOnFromThere_data();
    void standsStillWhileNotShownAndGoesOnFromThere();
    void restartedWhileNotShownBeginsAtTheRightEdge();
    void replacedObserverIsToldNothingMore();
    void stepsGoOnWhileUiThreadIsBlocked();
    void stepDueDuringAChangeIsSkipped();
    void pictureAfterStallShowsCurrentPosition();
    void longTextShowsTheStretchUnderTheTicker();
    void changesWhileMovingKeepTheMotionWhole();
    void destructionWhileMovingIsClean();
    void clickChangesNothing();
};

namespace {

constexpr int TickerWidth = 600;
constexpr int TickerHeight = 25;
// Upper limit for the waits, not a delay: the QTRY macros run the event loop and go on as soon as
// their condition holds.
constexpr int WaitMs = 10000;

// The ticker is returned hidden, so a test can attach its counter before the first step. White
// behind black text is what InkBounds and StyleOf count on; a change of colours here has to be
// made there too. With the default interval of 10 ms and a step of one pixel, the item travels
// about 100 pixels a second.
std::unique_ptr<Ticker> MakeTicker(const QString& text = QStringLiteral("Kivo"), unsigned interval = 10)
{
    auto ticker = std::make_unique<Ticker>();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(20);
    font.setBold(true);
    ticker->setFont(font);
    QPalette palette = ticker->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    ticker->setPalette(palette);
    ticker->resize(TickerWidth, TickerHeight);
    ticker->SetInterval(interval);
    ticker->SetText(text);
    return ticker;
}

// Gives the reference drawing the same font and colours as the ticker, without which its widths
// and pixels could not be compared. The font is read at the time of the call, so call this after
// the last setFont; the colours are fixed to those MakeTicker sets.
TextStyle StyleOf(const Ticker& ticker)
{
    return {IndependentFontCopy(ticker.font()), Qt::black, Qt::white, 1.0};
}

// Sleeps without running the event loop, unlike QTest::qWait, so nothing queued for the UI thread
// is handled meanwhile.
void Block(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// Where the motion stands and what the timer has done, at one moment.
struct State {
    TickerSnapshot motion;
    TickerCounter::Counts counts;
};

// The ticker tells its steps, passes and renders under the lock its snapshot takes, so counts that did
// not change across the snapshot are the snapshot's own.
State Read(const Ticker& ticker, const TickerCounter& counter)
{
    // A step that lands between the two counter reads makes them differ, and the round is thrown
    // away. If the counts go from 12 to 13 steps around a snapshot, the distance could belong to
    // either, so all three reads are repeated.
    for (;;) {
        const TickerCounter::Counts counts = counter.Read();
        const TickerSnapshot motion = ticker.Snapshot();
        if (counter.Read() == counts)
            return {motion, counts};
    }
}

// The counts are compared along with the motion, so a step that moves the item by nothing, or a
// render that yields the same width, still makes two states differ.
bool Same(const State& a, const State& b)
{
    return a.motion.tickerWidth == b.motion.tickerWidth && a.motion.loopGap == b.motion.loopGap &&
           a.motion.itemWidth == b.motion.itemWidth && a.motion.distance == b.motion.distance &&
           a.counts == b.counts;
}

// Bounding box of the pixels that are not white, or a null rectangle.
QRect InkBounds(const QImage& image)
{
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel, so the origin
    // is not drawn into the box. Any shade other than pure white counts, which includes the grey
    // edges of smoothed letters.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How nobody comes to see the ticker, and how it is seen again.
enum class Unseen { TickerHidden, WindowHidden, WindowMinimised };

void Unshow(Unseen how, QWidget& window, Ticker& ticker)
{
    switch (how) {
    case Unseen::TickerHidden:
        ticker.hide();
        break;
    case Unseen::WindowHidden:
        window.hide();
        break;
    case Unseen::WindowMinimised:
        window.showMinimized();
        break;
    }
}

void ShowAgain(Unseen how, QWidget& window, Ticker& ticker)
{
    switch (how) {
    case Unseen::TickerHidden:
        ticker.show();
        break;
    case Unseen::WindowHidden:
        window.show();
        break;
    case Unseen::WindowMinimised:
        window.showNormal();
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Unseen)

void TestTicker::textRoundTripsExactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("placeholder") << QStringLiteral("...");
    QTest::newRow("empty") << QString();
    // The length has to be passed, or fromUtf16 would stop at the NUL: ten characters up to the
    // colon, the NUL and four more make 15.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"KivoNews0:\0/Q04", 15);
    QTest::newRow("NUL only") << QString(QChar(u'\0'));
    QTest::newRow("trailing NUL") << QString::fromUtf16(u"ab\0", 3);
    QTest::newRow("line breaks and tab") << QStringLiteral("KivoSports:\nGoal\r\n\tend");
    QTest::newRow("ampersand") << QStringLiteral("A & B &C");
    // The first character lies above U+FFFF and takes two UTF-16 units, so the size of this text
    // is 4, not 3.
    QTest::newRow("outside the basic plane") << QString::fromUtf16(u"\U0001F600 x");
    QTest::newRow("full bulletin length") << QString(1024, QLatin1Char('x'));
}

void TestTicker::textRoundTripsExactly()
{
    QFETCH(QString, text);

    // Begins with a text found in none of the rows, so each row, the empty one included, is a real
    // change and not an assignment that may be passed over as equal.
    auto ticker = MakeTicker(QStringLiteral("something else"));
    ticker->SetText(text);
    QCOMPARE(ticker->Text(), text);
    QCOMPARE(ticker->Text().size(), text.size());
}

void TestTicker::equalTextChangesNothing_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("assigned");
    QTest::addColumn<bool>("changes");

    // The assigned text is joined at run time and has its own buffer, so only a comparison of the
    // characters can find the two equal.
    QTest::newRow("same characters") << QStringLiteral("Kivo") << QString(QStringLiteral("Ki") + "vo")
                                     << false;
    QTest::newRow("same characters with NUL")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"a\0b", 3) << false;
    // These texts agree up to the NUL. A comparison that ended there would call them equal, and
    // the new text would never be drawn.
    QTest::newRow("differs after a NUL")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"a\0c", 3) << true;
    QTest::newRow("longer by a NUL") << QStringLiteral("abc") << QString::fromUtf16(u"abc\0", 4) << true;
    QTest::newRow("case differs") << QStringLiteral("kivo") << QStringLiteral("Kivo") << true;
}

void TestTicker::equalTextChangesNothing()
{
    QFETCH(QString, current);
    QFETCH(QString, assigned);
    QFETCH(bool, changes);

    auto ticker = MakeTicker(current);
    const TickerCounter counter(*ticker);
    ticker->show();
    // The first render has to be over before the state is recorded; if it came later, it would be
    // taken for an effect of the assignment.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    // Stopped, so that nothing but the assignment can change the state.
    ticker->SetActive(false);
    const State before = Read(*ticker, counter);

    ticker->SetText(assigned);
    const State after = Read(*ticker, counter);

    if (changes) {
        // A new text sets the width to 0 at once, and the render follows later. The position stays
        // as it was, and exactly one render is added, though the ticker is stopped.
        QCOMPARE(after.motion.itemWidth, 0);
        QCOMPARE(after.motion.distance, before.motion.distance);
        QTRY_COMPARE_WITH_TIMEOUT(counter.Renders(), before.counts.renders + 1, WaitMs);
    } else {
        QVERIFY(Same(after, before));
        // Gives a render that was wrongly queued the time to run and show up in the counts.
        QTest::qWait(50);
        QVERIFY(Same(Read(*ticker, counter), before));
    }
}

void TestTicker::manyTextsBetweenStepsRenderOnce()
{
    auto ticker = MakeTicker();
    const TickerCounter counter(*ticker);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    const State before = Read(*ticker, counter);

    QString last;
    for (int i = 0; i < 5000; ++i) {
        last = QStringLiteral("KivoNews0: bulletin %1").arg(i);
        ticker->SetText(last);
    }
    // Each new text puts the width back to 0, so a width above 0 here means that the last text has
    // been rendered, not one of those before it.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    const State rendered = Read(*ticker, counter);
    const long long renders = rendered.counts.renders - before.counts.renders;
    const long long steps = rendered.counts.steps - before.counts.steps;
    // One render for each step, plus one for a text still waiting, is the most allowed. If the
    // 5000 assignments take 3 steps, there may be 4 renders.
    QVERIFY2(renders <= steps + 1,
             qPrintable(QStringLiteral("%1 renders in %2 steps").arg(renders).arg(steps)));
    // Shows that the render left standing is of the last text, which a count of renders alone
    // would not tell.
    QCOMPARE(rendered.motion.itemWidth, RenderWholeText(last, StyleOf(*ticker)).box.width());

    for (int i = 0; i < 1000; ++i)
        ticker->SetText(last);
    // Five further steps give a render ample occasion to happen, so an unchanged count means that
    // equal texts asked for none.
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= rendered.counts.steps + 5, WaitMs);
    QCOMPARE(counter.Renders(), rendered.counts.renders);
}

void TestTicker::newTextKeepsThePosition()
{
    auto ticker = MakeTicker();
    const TickerCounter counter(*ticker);
    ticker->show();
    // The item has to be well away from the right edge first, or a restart at distance 0 could not
    // be told from a position that was kept.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 40, WaitMs);

    const State before = Read(*ticker, counter);
    ticker->SetText(QStringLiteral("KivoNews1: a much longer bulletin than before"));
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > before.motion.itemWidth, WaitMs);
    const State after = Read(*ticker, counter);

    // No pass can have ended: the ticker is far wider than the distance travelled.
    QCOMPARE(after.counts.passes, before.counts.passes);
    // One pixel a step: if the distance was 40 and 7 steps were counted since, it has to be 47
    // now, whatever time the render took.
    QCOMPARE(after.motion.distance - before.motion.distance, after.counts.steps - before.counts.steps);
}

void TestTicker::resizeRecomputesTheGap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("gap");

    QTest::newRow("full width") << 600 << 100 << 600;
    // The gap is the spacing as a percentage of the width, rounded to the nearest pixel: 301 * 50
    // / 100 is 150.5 and gives 151, where plain integer division would give 150.
    QTest::newRow("half, rounded") << 301 << 50 << 151;
    QTest::newRow("design width") << 920 << 100 << 920;
    QTest::newRow("no gap") << 920 << 0 << 0;
}

void TestTicker::resizeRecomputesTheGap()
{
    QFETCH(int, width);
    QFETCH(int, spacing);

    auto ticker = MakeTicker();
    ticker->SetLoopSpacing(spacing);
    ticker->show();
    // A visible widget gets its resize event within this call, so the snapshot can be read right
    // after it. For a hidden one Qt puts the event off until the widget is shown.
    ticker->resize(width, TickerHeight);
    QCOMPARE(ticker->Snapshot().tickerWidth, width);
    QTEST(ticker->Snapshot().loopGap, "gap");
}

void TestTicker::movesOnlyWhileShownAndActive()
{
    auto ticker = MakeTicker();
    const TickerCounter counter(*ticker);
    // Ten intervals pass with the ticker active but hidden, and no step may be counted.
    QTest::qWait(100);
    QCOMPARE(counter.Steps(), 0LL);

    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= 5, WaitMs);

    ticker->SetActive(false);
    QVERIFY(!ticker->Active());
    // Read only after SetActive(false), so that a step taken just before the stop belongs to the
    // state that has to hold.
    const State stopped = Read(*ticker, counter);
    QTest::qWait(100);
    QVERIFY(Same(Read(*ticker, counter), stopped));

    // Starting again begins a new first pass at the right edge.
    ticker->SetActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= stopped.counts.steps + 3, WaitMs);
    const State restarted = Read(*ticker, counter);
    QCOMPARE(restarted.counts.passes, stopped.counts.passes);
    // The distance counts from 0 again, so it equals the steps since the stop. Had the motion gone
    // on from the old place, the distance would be greater by what it was before. The restart is
    // not counted as a finished pass either.
    QCOMPARE(static_cast<long long>(restarted.motion.distance),
             restarted.counts.steps - stopped.counts.steps);

    auto inactive = MakeTicker();
    const TickerCounter inactiveCounter(*inactive);
    inactive->SetActive(false);
    inactive->show();
    QTest::qWait(100);
    QCOMPARE(inactiveCounter.Steps(), 0LL);
}

void TestTicker::pauseHoldsThePositionAndGoesOnFromIt()
{
    auto ticker = MakeTicker();
    const TickerCounter counter(*ticker);
    // The interface belongs to Qt's accessibility cache and must not be deleted here. Its marqueed
    // state has to follow Moving and not Active, as the paused ticker below shows.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ticker.get());
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 40, WaitMs);
    QVERIFY(ticker->Moving());
    QVERIFY(accessible->state().marqueed);

    ticker->SetPaused(true);
    QVERIFY(ticker->Paused());
    QVERIFY(ticker->Active());
    QVERIFY(!ticker->Moving());
    QVERIFY(!accessible->state().marqueed);
    const State paused = Read(*ticker, counter);
    QTest::qWait(100);
    QVERIFY(Same(Read(*ticker, counter), paused));
    // Pausing twice is the same as pausing once: pauses are not counted, and the single
    // SetPaused(false) below sets the ticker moving again.
    ticker->SetPaused(true);
    QVERIFY(Same(Read(*ticker, counter), paused));

    // Unpaused, it goes on from where it stood.
    ticker->SetPaused(false);
    QVERIFY(accessible->state().marqueed);
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= paused.counts.steps + 3, WaitMs);
    const State resumed = Read(*ticker, counter);
    QCOMPARE(resumed.counts.passes, paused.counts.passes);
    // Unlike a restart, where the distance itself equals the new steps, only the difference does
    // so here: paused at 45 and resumed for 3 steps, the item stands at 48.
    QCOMPARE(static_cast<long long>(resumed.motion.distance - paused.motion.distance),
             resumed.counts.steps - paused.counts.steps);

    // Stopped and started while paused, it stays still, and begins again at the right edge.
    ticker->SetPaused(true);
    // Pause and activity are kept apart: stopping and starting resets the position but does not
    // lift the pause, so Moving stays false until SetPaused(false).
    ticker->SetActive(false);
    ticker->SetActive(true);
    QVERIFY(!ticker->Moving());
    const State stopped = Read(*ticker, counter);
    ticker->SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= stopped.counts.steps + 3, WaitMs);
    const State restarted = Read(*ticker, counter);
    QCOMPARE(static_cast<long long>(restarted.motion.distance),
             restarted.counts.steps - stopped.counts.steps);

    // Paused before it is first shown, it does not move when shown.
    auto held = MakeTicker();
    const TickerCounter heldCounter(*held);
    held->SetPaused(true);
    held->show();
    QTest::qWait(100);
    QCOMPARE(heldCounter.Steps(), 0LL);
    held->SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(heldCounter.Steps() >= 3, WaitMs);
}

void TestTicker::standsStillWhileNotShownAndGoesOnFromThere_data()
{
    QTest::addColumn<Unseen>("how");
    QTest::newRow("ticker hidden") << Unseen::TickerHidden;
    QTest::newRow("window hidden") << Unseen::WindowHidden;
    QTest::newRow("window minimised") << Unseen::WindowMinimised;
}

void TestTicker::standsStillWhileNotShownAndGoesOnFromThere()
{
    QFETCH(Unseen, how);
    constexpr int Step = 10;
    QWidget window;
    window.resize(TickerWidth, TickerHeight);
    // Long enough that no pass ends while the test looks.
    auto ticker = MakeTicker(QString(60, QLatin1Char('W')));
    ticker->setParent(&window);
    ticker->SetStep(Step);
    const TickerCounter counter(*ticker);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(ticker.get());
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 300, WaitMs);

    Unshow(how, window, *ticker);
    QVERIFY(!ticker->Moving());
    QVERIFY(!accessible->state().marqueed);
    const State held = Read(*ticker, counter);
    QTest::qWait(100);
    QVERIFY(Same(Read(*ticker, counter), held));

    // A text set meanwhile is kept, and so is the distance.
    const QString text = QStringLiteral("KivoNews2: kept");
    ticker->SetText(text);
    QCOMPARE(ticker->Text(), text);
    QTest::qWait(50);
    const State stored = Read(*ticker, counter);
    QCOMPARE(stored.motion.distance, held.motion.distance);
    QCOMPARE(stored.counts.steps, held.counts.steps);

    // Shown again, the new text stands where the old one stood and moves on from there; the first paint
    // already shows it.
    ShowAgain(how, window, *ticker);
    QVERIFY(ticker->Moving());
    QVERIFY(accessible->state().marqueed);
    const State shown = Read(*ticker, counter);
    const QImage screen = ticker->grab().toImage();
    const State painted = Read(*ticker, counter);
    const WholeText item = RenderWholeText(text, StyleOf(*ticker));
    QCOMPARE(shown.motion.itemWidth, item.box.width());
    QCOMPARE(shown.counts.passes, held.counts.passes);
    QCOMPARE(shown.motion.distance - held.motion.distance, Step * (shown.counts.steps - held.counts.steps));
    const QRect itemInk = InkBounds(item.image);
    const QRect screenInk = InkBounds(screen);
    const int earliest = TickerWidth - painted.motion.distance + itemInk.left();
    const int latest = TickerWidth - shown.motion.distance + itemInk.left();
    QVERIFY2(
        screenInk.left() >= earliest && screenInk.left() <= latest,
        qPrintable(
            QStringLiteral("ink at %1, expected %2 to %3").arg(screenInk.left()).arg(earliest).arg(latest)));
    QCOMPARE(screenInk.width(), itemInk.width());

    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= painted.counts.steps + 3, WaitMs);
    const State resumed = Read(*ticker, counter);
    QCOMPARE(resumed.counts.passes, held.counts.passes);
    QCOMPARE(resumed.motion.distance - held.motion.distance,
             Step * (resumed.counts.steps - held.counts.steps));
}

void TestTicker::restartedWhileNotShownBeginsAtTheRightEdge()
{
    QWidget window;
    window.resize(TickerWidth, TickerHeight);
    auto ticker = MakeTicker();
    ticker->setParent(&window);
    const TickerCounter counter(*ticker);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 40, WaitMs);

    // Stopped and started while minimised: still until shown, then a new first pass.
    window.showMinimized();
    ticker->SetActive(false);
    ticker->SetActive(true);
    QVERIFY(!ticker->Moving());
    const State stopped = Read(*ticker, counter);
    QTest::qWait(100);
    QVERIFY(Same(Read(*ticker, counter), stopped));
    window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= stopped.counts.steps + 3, WaitMs);
    const State restarted = Read(*ticker, counter);
    QCOMPARE(restarted.counts.passes, stopped.counts.passes);
    QCOMPARE(static_cast<long long>(restarted.motion.distance),
             restarted.counts.steps - stopped.counts.steps);

    // Unpaused while minimised, it waits for the showing and goes on from where it stood.
    ticker->SetPaused(true);
    window.showMinimized();
    ticker->SetPaused(false);
    QVERIFY(!ticker->Moving());
    const State paused = Read(*ticker, counter);
    QTest::qWait(100);
    QVERIFY(Same(Read(*ticker, counter), paused));
    window.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() >= paused.counts.steps + 3, WaitMs);
    const State resumed = Read(*ticker, counter);
    QCOMPARE(static_cast<long long>(resumed.motion.distance - paused.motion.distance),
             resumed.counts.steps - paused.counts.steps);
}

void TestTicker::replacedObserverIsToldNothingMore()
{
    auto ticker = MakeTicker(QStringLiteral("Kivo"), 1);
    // Not const, unlike the other counters, because it is handed to SetObserver again at the end.
    TickerCounter first(*ticker);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(first.Steps() > 0, WaitMs);

    long long firstSteps = 0;
    {
        const TickerCounter second(*ticker);
        // Read once the second counter is in place. Read earlier, it could miss a step still told
        // to the first one before the change, and the comparison below would fail.
        firstSteps = first.Steps();
        QTRY_VERIFY_WITH_TIMEOUT(second.Steps() >= 20, WaitMs);
        QCOMPARE(first.Steps(), firstSteps);
    }
    // The second counter took itself off: nobody is told, though the ticker moves on.
    const TickerSnapshot unobserved = ticker->Snapshot();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance != unobserved.distance, WaitMs);
    QCOMPARE(first.Steps(), firstSteps);

    // The second counter left the ticker with no observer and did not bring the first one back, so
    // it has to be set again by hand.
    ticker->SetObserver(&first);
    QTRY_VERIFY_WITH_TIMEOUT(first.Steps() > firstSteps, WaitMs);
}

void TestTicker::stepsGoOnWhileUiThreadIsBlocked()
{
    auto ticker = MakeTicker();
    const TickerCounter counter(*ticker);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() > 0, WaitMs);

    const State before = Read(*ticker, counter);
    // 600 ms at 10 ms a step. A motion driven by the UI thread's own timer would take no steps at
    // all in this time.
    Block(std::chrono::milliseconds(600));
    const State after = Read(*ticker, counter);

    // 60 steps fall due; a loaded machine may manage far fewer, but not none.
    const long long steps = after.counts.steps - before.counts.steps;
    QVERIFY2(steps >= 20, qPrintable(QString::number(steps)));
    // A finished pass starts the distance afresh, so the difference equals the steps only within
    // one pass.
    if (after.counts.passes == before.counts.passes)
        QCOMPARE(after.motion.distance - before.motion.distance, steps);
}

void TestTicker::stepDueDuringAChangeIsSkipped()
{
    // A long text and one-pixel steps make a pass last long, so the comparison of distances at the
    // end is seldom left out.
    auto ticker = MakeTicker(QString(200, QLatin1Char('W')), 1);
    const TickerCounter counter(*ticker);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() > 0, WaitMs);
    const State before = Read(*ticker, counter);

    // Changes back to back hold the ticker's state nearly all the time, so some step falls due during one.
    QDeadlineTimer deadline(WaitMs);
    // Setting the same step again changes nothing that can be seen, but holds the state while it
    // runs. The counter is looked at once in 1000 calls, to spend the time on changes and not on
    // reading. The deadline ends the loop if no step is ever skipped, and the check below then
    // fails.
    while (counter.Skipped() == before.counts.skipped && !deadline.hasExpired()) {
        for (int i = 0; i < 1000; ++i)
            ticker->SetStep(1);
    }
    const State after = Read(*ticker, counter);

    QVERIFY(after.counts.skipped > before.counts.skipped);
    // Only the steps taken moved the item.
    if (after.counts.passes == before.counts.passes)
        QCOMPARE(after.motion.distance - before.motion.distance, after.counts.steps - before.counts.steps);
}

void TestTicker::pictureAfterStallShowsCurrentPosition()
{
    const QString text = QStringLiteral("HIM");
    auto ticker = MakeTicker(text);
    const TickerCounter counter(*ticker);
    ticker->show();
    // 80 pixels in, the short word has come in whole. Were it still cut off at the right edge, its
    // ink would be narrower than that of the reference.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 80, WaitMs);

    Block(std::chrono::milliseconds(400));
    // Handles what piled up during the stall before the positions are read, so that this work does
    // not widen the span between the two snapshots.
    QCoreApplication::processEvents();
    const long long passesBefore = counter.Passes();
    const TickerSnapshot before = ticker->Snapshot();
    const QImage screen = ticker->grab().toImage();
    const TickerSnapshot after = ticker->Snapshot();
    QCOMPARE(counter.Passes(), passesBefore);

    const WholeText item = RenderWholeText(text, StyleOf(*ticker));
    const QRect itemInk = InkBounds(item.image);
    const QRect screenInk = InkBounds(screen);
    QVERIFY(!screenInk.isNull());

    // The item's left edge stands at the ticker's width less the distance, and its ink starts a
    // little further in. The motion goes on during the grab, so the picture may show any position
    // between the snapshots: with distances 120 and 122 and ink starting at column 1, columns 479
    // to 481 are right.
    const int earliest = TickerWidth - after.distance + itemInk.left();
    const int latest = TickerWidth - before.distance + itemInk.left();
    QVERIFY2(
        screenInk.left() >= earliest && screenInk.left() <= latest,
        qPrintable(
            QStringLiteral("ink at %1, expected %2 to %3").arg(screenInk.left()).arg(earliest).arg(latest)));
    QCOMPARE(screenInk.width(), itemInk.width());
    // The item's box is centred in the height: a box 21 high leaves 4 rows, 2 of them above it.
    QCOMPARE(screenInk.top(), (TickerHeight - item.box.height()) / 2 + itemInk.top());
}

void TestTicker::longTextShowsTheStretchUnderTheTicker()
{
    // Many ticker widths long, so the stretch drawn at the start has long been replaced.
    QString text;
    for (int i = 0; text.size() < 600; ++i)
        text += QStringLiteral("KivoNews %1 /").arg(i);
    auto ticker = MakeTicker(text, 5);
    const TickerCounter counter(*ticker);
    // Large steps of 97 pixels every 5 ms cross several ticker widths quickly. In the first pass
    // the distance is a multiple of 97, so the wait cannot end below 2425, the first multiple past
    // 2400.
    ticker->SetStep(97);
    ticker->show();
    const WholeText item = RenderWholeText(text, StyleOf(*ticker));
    QVERIFY(item.box.width() > 6 * TickerWidth);
    // The second condition ends the wait early if a pass finishes first; the check for 0 passes
    // then fails at once, in place of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 4 * TickerWidth || counter.Passes() > 0, WaitMs);
    // With the motion stopped, the snapshot and the grab show one and the same position, and the
    // pictures can be compared pixel by pixel.
    ticker->SetActive(false);
    const TickerSnapshot stopped = ticker->Snapshot();
    QCOMPARE(counter.Passes(), 0LL);

    const QImage screen = ticker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The ticker's left edge lies over the item's column distance - 600: at 2425 the copy starts
    // at column 1825. The negative row shifts the item down to where the ticker centres it.
    const QImage expected = item.image
                                .copy(stopped.distance - TickerWidth, -(TickerHeight - item.box.height()) / 2,
                                      TickerWidth, TickerHeight)
                                .convertToFormat(QImage::Format_RGB32);
    // Outside the item's box the copy is black, the ticker white: compare the box's rows only.
    const int top = (TickerHeight - item.box.height()) / 2;
    QCOMPARE(screen.copy(0, top, TickerWidth, item.box.height()),
             expected.copy(0, top, TickerWidth, item.box.height()));
}

void TestTicker::changesWhileMovingKeepTheMotionWhole()
{
    auto ticker = MakeTicker(QStringLiteral("start"), 1);
    const TickerCounter counter(*ticker);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() > 0, WaitMs);

    QFont font = ticker->font();
    for (int i = 0; i < 300; ++i) {
        // The remainders have different periods, so text lengths of 1 to 40, widths of 200 to 249,
        // steps of 0 to 3 and spacings of 0 to 100 keep meeting in new combinations. A step of 0
        // is among them: the ticker then steps without moving.
        ticker->SetText(QString(i % 40 + 1, QLatin1Char('W')));
        ticker->resize(200 + i % 50, TickerHeight);
        ticker->SetStep(static_cast<unsigned char>(i % 4));
        ticker->SetLoopSpacing(i % 101);
        if (i % 50 == 0) {
            font.setPixelSize(14 + i % 7);
            ticker->setFont(font);
        }
        QCoreApplication::processEvents();
        Block(std::chrono::milliseconds(1));
    }

    ticker->SetStep(1);
    const long long stepsAfterChanges = counter.Steps();
    QTRY_VERIFY_WITH_TIMEOUT(counter.Steps() > stepsAfterChanges + 50, WaitMs);
    const TickerSnapshot settled = ticker->Snapshot();
    // After the last change the width must belong to the current text and font together, not to a
    // text measured in an earlier font.
    QCOMPARE(settled.itemWidth, RenderWholeText(ticker->Text(), StyleOf(*ticker)).box.width());
    QVERIFY(settled.distance >= 0);
    // A pass is as long as the item and the gap after it. The distance has to stay below that sum
    // even if a change made the sum smaller while the item was far along.
    QVERIFY(settled.distance < settled.itemWidth + settled.loopGap);
}

void TestTicker::destructionWhileMovingIsClean()
{
    for (int i = 0; i < 10; ++i) {
        auto ticker = MakeTicker(QStringLiteral("Kivo"), 1);
        auto counter = std::make_unique<TickerCounter>(*ticker);
        ticker->show();
        QTRY_VERIFY_WITH_TIMEOUT(counter->Steps() > 0, WaitMs);
        // Leaves a repaint request queued for the widget when it goes.
        Block(std::chrono::milliseconds(20));
        // Either may go first: the moving ticker then tells nobody, or a counter finds no ticker to leave.
        if (i % 2 == 0) {
            // Even rounds take the counter away first and let the ticker step on for 5 ms with no
            // observer; odd rounds destroy the ticker while it still has one.
            counter.reset();
            Block(std::chrono::milliseconds(5));
            ticker.reset();
        } else {
            ticker.reset();
            counter.reset();
        }
        QCoreApplication::processEvents();
    }
}

void TestTicker::clickChangesNothing()
{
    auto ticker = MakeTicker();
    ticker->show();

    QTest::mouseClick(ticker.get(), Qt::LeftButton);
    QVERIFY(!ticker->hasFocus());
    QCOMPARE(ticker->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ticker->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ticker->Text(), QStringLiteral("Kivo"));
    QVERIFY(ticker->Active());
}

// Widgets, fonts and events need the application object this main creates.
QTEST_MAIN(TestTicker)
#include "tst_ticker.moc"
