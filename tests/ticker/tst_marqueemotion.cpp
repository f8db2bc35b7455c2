#include "ticker/MarqueeMotion.h"

#include <QTest>

using ticker::MarqueeMotion;

class TestMarqueeMotion : public QObject {
    Q_OBJECT

private slots:
    void distanceAfterSteps_data();
    void distanceAfterSteps();
    void shortTextFarIntoPassReappearsWithinOnePass_data();
    void shortTextFarIntoPassReappearsWithinOnePass();
    void itemIsCentredTruncatingTowardZero_data();
    void itemIsCentredTruncatingTowardZero();
    void restartBeginsAtTheRightEdge();
};

namespace {

constexpr int Unchanged = -1;

MarqueeMotion MakeMotion(int tickerWidth, int spacing, unsigned char step, int itemWidth)
{
    MarqueeMotion motion;
    motion.SetTickerSize(tickerWidth, 25);
    motion.SetLoopSpacing(spacing);
    motion.SetStep(step);
    motion.SetItemSize(itemWidth, 20);
    motion.Restart();
    return motion;
}

void Run(MarqueeMotion& motion, int steps)
{
    for (int i = 0; i < steps; ++i)
        motion.Advance();
}

} // namespace

void TestMarqueeMotion::distanceAfterSteps_data()
{
    QTest::addColumn<int>("tickerWidth");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("itemWidth");
    QTest::addColumn<int>("stepsBefore");
    QTest::addColumn<int>("newItemWidth");
    QTest::addColumn<int>("newTickerWidth");
    QTest::addColumn<int>("stepsAfter");
    QTest::addColumn<int>("distance");
    QTest::addColumn<long long>("passes");
    QTest::addColumn<int>("loopGap");

    // W = 100 and spacing 100 give L = 100; with w = 50 a pass is 150 pixels.
    QTest::newRow("one short of w + L")
        << 100 << 100 << 1 << 50 << 149 << Unchanged << Unchanged << 0 << 149 << 0LL << 100;
    QTest::newRow("reaching w + L ends the pass")
        << 100 << 100 << 1 << 50 << 150 << Unchanged << Unchanged << 0 << 0 << 1LL << 100;
    QTest::newRow("surplus carries over")
        << 100 << 100 << 7 << 50 << 22 << Unchanged << Unchanged << 0 << 4 << 1LL << 100;
    QTest::newRow("second pass ends after another w + L")
        << 100 << 100 << 1 << 50 << 300 << Unchanged << Unchanged << 0 << 0 << 2LL << 100;
    QTest::newRow("step 0 is taken as 1")
        << 100 << 100 << 0 << 50 << 10 << Unchanged << Unchanged << 0 << 10 << 0LL << 100;
    QTest::newRow("gap rounds half up")
        << 101 << 50 << 1 << 10 << 61 << Unchanged << Unchanged << 0 << 0 << 1LL << 51;
    QTest::newRow("gap rounds down") << 101 << 33 << 1 << 10 << 43 << Unchanged << Unchanged << 0 << 0 << 1LL
                                     << 33;
    QTest::newRow("no gap") << 100 << 0 << 1 << 30 << 30 << Unchanged << Unchanged << 0 << 0 << 1LL << 0;
    QTest::newRow("spacing above 100 is clamped")
        << 100 << 150 << 1 << 50 << 150 << Unchanged << Unchanged << 0 << 0 << 1LL << 100;
    QTest::newRow("new text keeps the distance")
        << 100 << 100 << 1 << 50 << 30 << 200 << Unchanged << 0 << 30 << 0LL << 100;
    QTest::newRow("wider new text lengthens the pass")
        << 100 << 100 << 1 << 50 << 30 << 200 << Unchanged << 200 << 230 << 0LL << 100;
    QTest::newRow("narrower new text already past w + L ends the pass at the next step")
        << 100 << 100 << 1 << 50 << 140 << 20 << Unchanged << 1 << 21 << 1LL << 100;
    QTest::newRow("surplus of several passes ends one pass per step")
        << 100 << 100 << 1 << 1000 << 900 << 10 << Unchanged << 3 << 573 << 3LL << 100;
    QTest::newRow("surplus of several passes worked off")
        << 100 << 100 << 1 << 1000 << 900 << 10 << Unchanged << 8 << 28 << 8LL << 100;
    QTest::newRow("narrower ticker shortens the gap")
        << 100 << 100 << 1 << 50 << 100 << Unchanged << 40 << 1 << 11 << 1LL << 40;
    QTest::newRow("wider ticker lengthens the gap")
        << 100 << 100 << 1 << 50 << 120 << Unchanged << 300 << 30 << 150 << 0LL << 300;
}

void TestMarqueeMotion::distanceAfterSteps()
{
    QFETCH(int, tickerWidth);
    QFETCH(int, spacing);
    QFETCH(int, step);
    QFETCH(int, itemWidth);
    QFETCH(int, stepsBefore);
    QFETCH(int, newItemWidth);
    QFETCH(int, newTickerWidth);
    QFETCH(int, stepsAfter);

    MarqueeMotion motion = MakeMotion(tickerWidth, spacing, static_cast<unsigned char>(step), itemWidth);
    Run(motion, stepsBefore);
    if (newItemWidth != Unchanged)
        motion.SetItemSize(newItemWidth, 20);
    if (newTickerWidth != Unchanged)
        motion.SetTickerSize(newTickerWidth, 25);
    Run(motion, stepsAfter);

    QTEST(motion.Distance(), "distance");
    QTEST(motion.Passes(), "passes");
    QTEST(motion.LoopGap(), "loopGap");
    QCOMPARE(motion.Steps(), static_cast<long long>(stepsBefore + stepsAfter));
    QCOMPARE(motion.ItemLeft(), motion.TickerWidth() - motion.Distance());
}

void TestMarqueeMotion::shortTextFarIntoPassReappearsWithinOnePass_data()
{
    QTest::addColumn<int>("tickerWidth");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("longWidth");
    QTest::addColumn<int>("stepsBefore");
    QTest::addColumn<int>("shortWidth");
    QTest::addColumn<int>("hiddenSteps");

    // With L = W, a distance of at least w + L puts the item wholly left of the ticker.
    QTest::newRow("eight passes held") << 100 << 1 << 1000 << 900 << 10 << 7;
    QTest::newRow("design width") << 920 << 1 << 3000 << 2500 << 30 << 1;
    QTest::newRow("bigger steps") << 200 << 5 << 2000 << 400 << 40 << 7;
    QTest::newRow("less than one pass held") << 100 << 1 << 1000 << 100 << 50 << 0;
}

void TestMarqueeMotion::shortTextFarIntoPassReappearsWithinOnePass()
{
    QFETCH(int, tickerWidth);
    QFETCH(int, step);
    QFETCH(int, longWidth);
    QFETCH(int, stepsBefore);
    QFETCH(int, shortWidth);
    QFETCH(int, hiddenSteps);

    MarqueeMotion motion = MakeMotion(tickerWidth, 100, static_cast<unsigned char>(step), longWidth);
    Run(motion, stepsBefore);
    motion.SetItemSize(shortWidth, 20);
    const int pass = shortWidth + motion.LoopGap();

    int hidden = 0;
    for (motion.Advance(); motion.Distance() >= pass; motion.Advance()) {
        QVERIFY2(motion.ItemLeft() + shortWidth <= 0, "item on screen while a surplus pass is worked off");
        ++hidden;
        QVERIFY(hidden <= stepsBefore);
    }
    QCOMPARE(hidden, hiddenSteps);
    QVERIFY(motion.ItemLeft() > motion.TickerWidth() - pass);
    QVERIFY(motion.ItemLeft() <= motion.TickerWidth());
}

void TestMarqueeMotion::itemIsCentredTruncatingTowardZero_data()
{
    QTest::addColumn<int>("tickerHeight");
    QTest::addColumn<int>("itemHeight");
    QTest::addColumn<int>("top");

    QTest::newRow("design ticker") << 25 << 24 << 0;
    QTest::newRow("even gap") << 25 << 21 << 2;
    QTest::newRow("odd gap") << 25 << 20 << 2;
    QTest::newRow("item taller by an odd amount") << 20 << 25 << -2;
    QTest::newRow("item taller by an even amount") << 20 << 24 << -2;
}

void TestMarqueeMotion::itemIsCentredTruncatingTowardZero()
{
    QFETCH(int, tickerHeight);
    QFETCH(int, itemHeight);

    MarqueeMotion motion;
    motion.SetTickerSize(100, tickerHeight);
    motion.SetItemSize(30, itemHeight);
    QTEST(motion.ItemTop(), "top");
}

void TestMarqueeMotion::restartBeginsAtTheRightEdge()
{
    MarqueeMotion motion = MakeMotion(100, 100, 3, 50);
    Run(motion, 170);
    QVERIFY(motion.Passes() > 0);

    motion.Restart();
    QCOMPARE(motion.ItemLeft(), 100);
    QCOMPARE(motion.Steps(), 0LL);
    QCOMPARE(motion.Passes(), 0LL);
    motion.Advance();
    QCOMPARE(motion.ItemLeft(), 97);
}

QTEST_APPLESS_MAIN(TestMarqueeMotion)
#include "tst_marqueemotion.moc"
