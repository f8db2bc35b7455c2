#include "console/SteadyScrollBar.h"
#include "tests/support/PaintCounter.h"

#include <QTest>

#include <functional>

using console::SteadyScrollBar;

using Change = std::function<void(SteadyScrollBar&)>;
Q_DECLARE_METATYPE(Change)

class TestSteadyScrollBar : public QObject {
    Q_OBJECT

private slots:
    void repaintsOnlyWhenItsPictureChanges_data();
    void repaintsOnlyWhenItsPictureChanges();
};

void TestSteadyScrollBar::repaintsOnlyWhenItsPictureChanges_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("repaints");

    // The bar starts at the top of a long range, its slider at its smallest.
    QTest::newRow("range grows, slider stays")
        << Change([](SteadyScrollBar& bar) { bar.setMaximum(100001); }) << false;
    QTest::newRow("many range changes") << Change([](SteadyScrollBar& bar) {
        for (int i = 1; i <= 500; ++i)
            bar.setMaximum(100000 + i);
    }) << false;
    QTest::newRow("same value again") << Change([](SteadyScrollBar& bar) { bar.setValue(0); }) << false;
    QTest::newRow("slider moves") << Change([](SteadyScrollBar& bar) { bar.setValue(50000); }) << true;
    QTest::newRow("leaves the top by one") << Change([](SteadyScrollBar& bar) { bar.setValue(1); }) << true;
    QTest::newRow("range shrinks, slider grows")
        << Change([](SteadyScrollBar& bar) { bar.setMaximum(3); }) << true;
    QTest::newRow("nothing to scroll") << Change([](SteadyScrollBar& bar) { bar.setMaximum(0); }) << true;
    QTest::newRow("page grows the slider") << Change([](SteadyScrollBar& bar) {
        bar.setMaximum(50);
        bar.setPageStep(40);
    }) << true;
}

void TestSteadyScrollBar::repaintsOnlyWhenItsPictureChanges()
{
    QFETCH(Change, change);
    QFETCH(bool, repaints);

    SteadyScrollBar bar(Qt::Vertical);
    const load::PaintCounter paints(bar);
    bar.resize(16, 300);
    bar.setRange(0, 100000);
    bar.setPageStep(20);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTRY_VERIFY(paints.Count() > 0);
    QTest::qWait(20);
    const long long before = paints.Count();

    change(bar);
    if (repaints) {
        QTRY_VERIFY(paints.Count() > before);
    } else {
        QTest::qWait(50);
        QCOMPARE(paints.Count(), before);
    }
}

QTEST_MAIN(TestSteadyScrollBar)
#include "tst_steadyscrollbar.moc"
