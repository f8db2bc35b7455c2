/*
 * Drives a real marquee widget through its setters and judges it by the counters and sizes in its
 * snapshots, and by grabbed pictures. The ticker moves on while the UI thread is busy, so the
 * tests wait for a condition with a time limit and compare differences between two snapshots
 * instead of fixed figures. Where a test needs figures that stand still, it stops the ticker
 * first. Expected widths and pictures come from rendering the same text directly in the ticker's
 * own style.
 */
#include "platform/ticker/MarqueeItemRenderer.h"
#include "platform/ticker/TRealTimeMarquee.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace ticker;

// Each test builds its own ticker, so no position or count carries over from one to the next. A
// slot ending in _data supplies the rows for the test it is named after.
class TestRealTimeMarquee : public QObject {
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
    void stepsGoOnWhileUiThreadIsBlocked();
    void pictureAfterStallShowsCurrentPosition();
    void longTextShowsTheStretchUnderTheTicker();
    void changesWhileMovingKeepTheMotionWhole();
    void destructionWhileMovingIsClean();
    void clickChangesNothing();
};

namespace {

constexpr int TickerWidth = 600;
constexpr int TickerHeight = 25;
constexpr int WaitMs = 10000;

// Fixes font, colours and size so that pictures can be compared pixel by pixel. The ticker comes
// back hidden and has taken no step: a test can still change settings before show() starts the
// motion.
std::unique_ptr<TRealTimeMarquee> MakeTicker(const QString& text = QStringLiteral("Kivo"),
                                             unsigned interval = 10)
{
    auto ticker = std::make_unique<TRealTimeMarquee>();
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
    ticker->Items()[0].SetText(text);
    return ticker;
}

// The colours must match the palette set in MakeTicker, and the ratio of 1.0 must match the
// screen's, or the expected pictures differ. The font is read from the ticker, so a test that
// changes it still gets the right style.
MarqueeItemStyle StyleOf(const TRealTimeMarquee& ticker)
{
    return {IndependentFontCopy(ticker.font()), Qt::black, Qt::white, 1.0};
}

// Sleeps without running the event loop, unlike QTest::qWait, so the UI thread handles no event or
// repaint meanwhile.
void Block(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// Only useful on a stopped ticker: a moving one changes its distance and steps between two
// snapshots.
bool Same(const TMarqueeSnapshot& a, const TMarqueeSnapshot& b)
{
    return a.tickerWidth == b.tickerWidth && a.loopGap == b.loopGap && a.itemWidth == b.itemWidth &&
           a.distance == b.distance && a.steps == b.steps && a.passes == b.passes && a.skipped == b.skipped &&
           a.renders == b.renders;
}

// Bounding box of the pixels that are not white, or a null rectangle.
QRect InkBounds(const QImage& image)
{
    // Uniting a null rectangle with the first pixel gives that pixel, so the first hit needs no
    // case of its own.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

void TestRealTimeMarquee::textRoundTripsExactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("placeholder") << QStringLiteral("...");
    QTest::newRow("empty") << QString();
    // The length is passed because fromUtf16 would otherwise stop at the NUL: ten characters, the
    // NUL and four more make 15.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"KivoNews0:\0/Q04", 15);
    QTest::newRow("NUL only") << QString(QChar(u'\0'));
    QTest::newRow("trailing NUL") << QString::fromUtf16(u"ab\0", 3);
    QTest::newRow("line breaks and tab") << QStringLiteral("KivoSports:\nGoal\r\n\tend");
    QTest::newRow("ampersand") << QStringLiteral("A & B &C");
    // The first character takes two UTF-16 units, so the string's size is 4.
    QTest::newRow("outside the basic plane") << QString::fromUtf16(u"\U0001F600 x");
    QTest::newRow("full bulletin length") << QString(1024, QLatin1Char('x'));
}

void TestRealTimeMarquee::textRoundTripsExactly()
{
    QFETCH(QString, text);

    // Starts from a text unlike any row, so that each assignment is a real change, the empty one
    // included.
    auto ticker = MakeTicker(QStringLiteral("something else"));
    ticker->Items()[0].SetText(text);
    QCOMPARE(ticker->Items()[0].Text(), text);
    QCOMPARE(ticker->Items()[0].Text().size(), text.size());
}

void TestRealTimeMarquee::equalTextChangesNothing_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("assigned");
    QTest::addColumn<bool>("changes");

    // The assigned string is put together separately, so it has a buffer of its own and only a
    // comparison of characters finds it equal.
    QTest::newRow("same characters") << QStringLiteral("Kivo") << QString(QStringLiteral("Ki") + "vo")
                                     << false;
    QTest::newRow("same characters with NUL")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"a\0b", 3) << false;
    // A comparison that ended at the NUL would take these two for equal.
    QTest::newRow("differs after a NUL")
        << QString::fromUtf16(u"a\0b", 3) << QString::fromUtf16(u"a\0c", 3) << true;
    QTest::newRow("longer by a NUL") << QStringLiteral("abc") << QString::fromUtf16(u"abc\0", 4) << true;
    QTest::newRow("case differs") << QStringLiteral("kivo") << QStringLiteral("Kivo") << true;
}

void TestRealTimeMarquee::equalTextChangesNothing()
{
    QFETCH(QString, current);
    QFETCH(QString, assigned);
    QFETCH(bool, changes);

    auto ticker = MakeTicker(current);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    // Stopped, so that nothing but the assignment can change the snapshot.
    ticker->SetActive(false);
    // Taken after stopping; a snapshot from before could miss a last step and make the comparison
    // fail.
    const TMarqueeSnapshot before = ticker->Snapshot();

    ticker->Items()[0].SetText(assigned);
    const TMarqueeSnapshot after = ticker->Snapshot();

    if (changes) {
        // A changed text puts the width at 0 until its picture is ready, while the distance stays.
        // The one further render has to come although the ticker is stopped, so rendering does not
        // depend on motion.
        QCOMPARE(after.itemWidth, 0);
        QCOMPARE(after.distance, before.distance);
        QTRY_COMPARE_WITH_TIMEOUT(ticker->Snapshot().renders, before.renders + 1, WaitMs);
    } else {
        QVERIFY(Same(after, before));
        // Leaves time for a render that was wrongly asked for to show up in the counts.
        QTest::qWait(50);
        QVERIFY(Same(ticker->Snapshot(), before));
    }
}

void TestRealTimeMarquee::manyTextsBetweenStepsRenderOnce()
{
    auto ticker = MakeTicker();
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    const TMarqueeSnapshot before = ticker->Snapshot();

    QString last;
    for (int i = 0; i < 5000; ++i) {
        last = QStringLiteral("KivoNews0: bulletin %1").arg(i);
        ticker->Items()[0].SetText(last);
    }
    // The width is 0 after a change until the new picture is in, so a positive width here means
    // that a text of this burst has been rendered.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > 0, WaitMs);
    const TMarqueeSnapshot rendered = ticker->Snapshot();
    // Texts replaced before the next step must be dropped without rendering. If the 5000
    // assignments span 50 steps, at most 51 renders pass; rendering each text would give
    // thousands.
    QVERIFY2(rendered.renders - before.renders <= rendered.steps - before.steps + 1,
             qPrintable(QStringLiteral("%1 renders in %2 steps")
                            .arg(rendered.renders - before.renders)
                            .arg(rendered.steps - before.steps)));
    // The picture must be that of the last text assigned and not of one it replaced.
    QCOMPARE(rendered.itemWidth, RenderMarqueeItem(last, StyleOf(*ticker)).box.width());

    for (int i = 0; i < 1000; ++i)
        ticker->Items()[0].SetText(last);
    // Five more steps give the ticker the occasion to render again, which a repeated equal text
    // must not cause.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps >= rendered.steps + 5, WaitMs);
    QCOMPARE(ticker->Snapshot().renders, rendered.renders);
}

void TestRealTimeMarquee::newTextKeepsThePosition()
{
    auto ticker = MakeTicker();
    ticker->show();
    // Waits until the text has moved well away from the start, so that a jump back to 0 would be
    // noticed.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 40, WaitMs);

    const TMarqueeSnapshot before = ticker->Snapshot();
    ticker->Items()[0].SetText(QStringLiteral("KivoNews1: a much longer bulletin than before"));
    // The new text is longer, so a width above the old one can only belong to the new picture.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().itemWidth > before.itemWidth, WaitMs);
    const TMarqueeSnapshot after = ticker->Snapshot();

    // No pass can have ended: the ticker is far wider than the distance travelled.
    QCOMPARE(after.passes, before.passes);
    // The ticker moves one pixel a step here, so 30 steps between the snapshots must add 30
    // pixels. A restart or jump caused by the new text would break the equality.
    QCOMPARE(after.distance - before.distance, after.steps - before.steps);
}

void TestRealTimeMarquee::resizeRecomputesTheGap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("gap");

    QTest::newRow("full width") << 600 << 100 << 600;
    // The spacing is a percentage of the ticker's width: 50 % of 301 is 150.5, which rounds up to
    // 151.
    QTest::newRow("half, rounded") << 301 << 50 << 151;
    QTest::newRow("design width") << 920 << 100 << 920;
    QTest::newRow("no gap") << 920 << 0 << 0;
}

void TestRealTimeMarquee::resizeRecomputesTheGap()
{
    QFETCH(int, width);
    QFETCH(int, spacing);

    auto ticker = MakeTicker();
    ticker->SetLoopSpacing(spacing);
    // Shown before the resize, because Qt holds back a hidden widget's resize event until it is
    // shown.
    ticker->show();
    ticker->resize(width, TickerHeight);
    // Compared without waiting: the new width and gap must be in place as soon as resize()
    // returns.
    QCOMPARE(ticker->Snapshot().tickerWidth, width);
    QTEST(ticker->Snapshot().loopGap, "gap");
}

void TestRealTimeMarquee::movesOnlyWhileShownAndActive()
{
    auto ticker = MakeTicker();
    // Ten intervals go by, yet a ticker that is not shown must not count a step.
    QTest::qWait(100);
    QCOMPARE(ticker->Snapshot().steps, 0LL);

    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps >= 5, WaitMs);

    ticker->SetActive(false);
    QVERIFY(!ticker->Active());
    const TMarqueeSnapshot stopped = ticker->Snapshot();
    QTest::qWait(100);
    // The whole snapshot has to stand still after stopping, the render count as well as the
    // position.
    QVERIFY(Same(ticker->Snapshot(), stopped));

    // Starting again begins a new first pass at the right edge.
    ticker->SetActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps >= 3, WaitMs);
    const TMarqueeSnapshot restarted = ticker->Snapshot();
    QCOMPARE(restarted.passes, 0LL);
    // The step count starts again together with the distance. If it ran on from the earlier
    // motion, it would be ahead of the distance by the steps taken then.
    QCOMPARE(static_cast<long long>(restarted.distance), restarted.steps);

    // The other order: stopped before it is first shown, so show() alone must not set it moving.
    auto inactive = MakeTicker();
    inactive->SetActive(false);
    inactive->show();
    QTest::qWait(100);
    QCOMPARE(inactive->Snapshot().steps, 0LL);
}

void TestRealTimeMarquee::stepsGoOnWhileUiThreadIsBlocked()
{
    auto ticker = MakeTicker();
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps > 0, WaitMs);

    const TMarqueeSnapshot before = ticker->Snapshot();
    // No event is handled during the sleep, so whatever steps are counted were taken without the
    // UI thread's event loop.
    Block(std::chrono::milliseconds(600));
    const TMarqueeSnapshot after = ticker->Snapshot();

    // 60 steps fall due; a loaded machine may manage far fewer, but not none.
    QVERIFY2(after.steps - before.steps >= 20, qPrintable(QString::number(after.steps - before.steps)));
    // The end of a pass sets the distance back, so distance and steps can be compared only within
    // one pass.
    if (after.passes == before.passes)
        QCOMPARE(after.distance - before.distance, after.steps - before.steps);
}

void TestRealTimeMarquee::pictureAfterStallShowsCurrentPosition()
{
    const QString text = QStringLiteral("HIM");
    auto ticker = MakeTicker(text);
    ticker->show();
    // After 80 pixels this short text has come in from the right edge completely, so its full ink
    // can be measured.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 80, WaitMs);

    Block(std::chrono::milliseconds(400));
    // Handles what piled up during the sleep, so the picture is not the one from before the stall.
    QCoreApplication::processEvents();
    // The ticker keeps moving during the grab, so one snapshot on either side brackets the
    // position the picture was drawn at.
    const TMarqueeSnapshot before = ticker->Snapshot();
    const QImage screen = ticker->grab().toImage();
    const TMarqueeSnapshot after = ticker->Snapshot();
    QCOMPARE(after.passes, before.passes);

    const MarqueeItemPicture item = RenderMarqueeItem(text, StyleOf(*ticker));
    const QRect itemInk = InkBounds(item.image);
    const QRect screenInk = InkBounds(screen);
    QVERIFY(!screenInk.isNull());

    // The item's left edge stands at the ticker's width less the distance. With distances of 120
    // before and 123 after, it lies between 480 and 477; the larger distance gives the smaller
    // bound. The item's own blank margin is added to get from edge to ink.
    const int earliest = TickerWidth - after.distance + itemInk.left();
    const int latest = TickerWidth - before.distance + itemInk.left();
    QVERIFY2(
        screenInk.left() >= earliest && screenInk.left() <= latest,
        qPrintable(
            QStringLiteral("ink at %1, expected %2 to %3").arg(screenInk.left()).arg(earliest).arg(latest)));
    // Equal widths show that the text is neither cut off nor drawn from two different positions.
    QCOMPARE(screenInk.width(), itemInk.width());
    // The item's box is centred in the ticker's height, and its ink lies as far below the box's
    // top as in the direct rendering.
    QCOMPARE(screenInk.top(), (TickerHeight - item.box.height()) / 2 + itemInk.top());
}

void TestRealTimeMarquee::longTextShowsTheStretchUnderTheTicker()
{
    // Many ticker widths long, so the stretch drawn at the start has long been replaced.
    QString text;
    for (int i = 0; text.size() < 600; ++i)
        text += QStringLiteral("KivoNews %1 /").arg(i);
    auto ticker = MakeTicker(text, 5);
    // At 97 pixels a step, the 2400 pixels waited for below take 25 steps, where single pixels
    // would take 2400.
    ticker->SetStep(97);
    ticker->show();
    const MarqueeItemPicture item = RenderMarqueeItem(text, StyleOf(*ticker));
    // More than 3600 pixels leave a good stretch after the 2400 waited for, so the ticker can be
    // stopped within its first pass.
    QVERIFY(item.box.width() > 6 * TickerWidth);
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().distance >= 4 * TickerWidth || ticker->Snapshot().passes > 0,
                             WaitMs);
    // Stopped, so that the snapshot and the grabbed picture belong to the same position.
    ticker->SetActive(false);
    const TMarqueeSnapshot stopped = ticker->Snapshot();
    QCOMPARE(stopped.passes, 0);

    const QImage screen = ticker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At a distance of 2425 the ticker's left edge lies over column 1825 of the item, so columns
    // 1825 to 2424 are expected. The negative row centres the box: if it is 21 high, the copy
    // starts 2 rows above it.
    const QImage expected = item.image
                                .copy(stopped.distance - TickerWidth, -(TickerHeight - item.box.height()) / 2,
                                      TickerWidth, TickerHeight)
                                .convertToFormat(QImage::Format_RGB32);
    // Outside the item's box the copy is black, the ticker white: compare the box's rows only.
    const int top = (TickerHeight - item.box.height()) / 2;
    QCOMPARE(screen.copy(0, top, TickerWidth, item.box.height()),
             expected.copy(0, top, TickerWidth, item.box.height()));
}

void TestRealTimeMarquee::changesWhileMovingKeepTheMotionWhole()
{
    // An interval of 1 makes steps fall between and during the changes below.
    auto ticker = MakeTicker(QStringLiteral("start"), 1);
    ticker->show();
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps > 0, WaitMs);

    QFont font = ticker->font();
    // The remainders differ, so the settings meet in ever new combinations: 1 to 40 letters, 200
    // to 249 pixels of width, steps of 0 to 3, spacings of 0 to 100 %. A step of 0 is among them.
    // The font changes in six of the rounds, from 14 to 19 pixels.
    for (int i = 0; i < 300; ++i) {
        ticker->Items()[0].SetText(QString(i % 40 + 1, QLatin1Char('W')));
        ticker->resize(200 + i % 50, TickerHeight);
        ticker->SetStep(static_cast<unsigned char>(i % 4));
        ticker->SetLoopSpacing(i % 101);
        if (i % 50 == 0) {
            font.setPixelSize(14 + i % 7);
            ticker->setFont(font);
        }
        QCoreApplication::processEvents();
        // Gives the ticker time to step with settings that are about to change again.
        Block(std::chrono::milliseconds(1));
    }

    // The loop leaves the step at 3 (299 % 4); a plain step of 1 is set for the check that
    // follows.
    ticker->SetStep(1);
    const long long stepsAfterChanges = ticker->Snapshot().steps;
    // Fifty further steps let the last text, font and size take effect before the width is
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps > stepsAfterChanges + 50, WaitMs);
    const TMarqueeSnapshot settled = ticker->Snapshot();
    QCOMPARE(settled.itemWidth, RenderMarqueeItem(ticker->Items()[0].Text(), StyleOf(*ticker)).box.width());
    QVERIFY(settled.distance >= 0);
    // The distance must lie within one pass even though text and gap shrank on the way: an item of
    // 100 and a gap of 200 allow 0 to 299.
    QVERIFY(settled.distance < settled.itemWidth + settled.loopGap);
}

void TestRealTimeMarquee::destructionWhileMovingIsClean()
{
    // Repeated, because the ticker's steps fall at a different moment of the destruction each
    // time.
    for (int i = 0; i < 10; ++i) {
        auto ticker = MakeTicker(QStringLiteral("Kivo"), 1);
        ticker->show();
        QTRY_VERIFY_WITH_TIMEOUT(ticker->Snapshot().steps > 0, WaitMs);
        // Leaves a repaint request queued for the widget when it goes.
        Block(std::chrono::milliseconds(20));
        ticker.reset();
        // Runs the queue once the widget is gone, so that a request still aimed at it would come
        // to light here.
        QCoreApplication::processEvents();
    }
}

void TestRealTimeMarquee::clickChangesNothing()
{
    auto ticker = MakeTicker();
    ticker->show();

    // With no position given, the click lands in the middle of the widget.
    QTest::mouseClick(ticker.get(), Qt::LeftButton);
    QVERIFY(!ticker->hasFocus());
    QCOMPARE(ticker->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ticker->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ticker->Items()[0].Text(), QStringLiteral("Kivo"));
    QVERIFY(ticker->Active());
}

QTEST_MAIN(TestRealTimeMarquee)
#include "tst_realtimemarquee.moc"
