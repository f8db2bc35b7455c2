// The design layout on a framed parent: aligned and pinned controls as the parent is resized, the width
// a splitter sets, hidden controls, and what the layout leaves alone.

#include "widgets/DesignLayout.h"

#include <QFrame>
#include <QTest>

#include <memory>
#include <vector>

using namespace widgets;

namespace {

struct Child {
    QRect design;
    Align align;
    Qt::Edges pinned = Qt::LeftEdge | Qt::TopEdge;
};
using Children = std::vector<Child>;

const QSize kDesignSize(200, 100);
const Qt::Edges kAll = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

// A shown window holding a bevelled panel, so the panel's resizes reach its layout at once. The bevel is
// wider than any inset below, so a layout given the frame's contents would show.
class Stage {
public:
    // The host has no layout, so the panel keeps the geometry that the tests give it. It starts at
    // the scaled design size, which is 240 x 120 at 144 pixels per inch, so anchored controls
    // start without any stretch.
    explicit Stage(DesignScale scale = {}, QMargins inset = {})
    {
        host_.resize(600, 400);
        panel_ = new QFrame(&host_);
        panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel_->setLineWidth(3);
        panel_->setGeometry(QRect(QPoint(10, 10), scale.Scaled(kDesignSize)));
        layout_ = new DesignLayout(panel_, scale, kDesignSize, inset);
    }

    QWidget* Add(const Child& child)
    {
        auto* control = new QWidget(panel_);
        layout_->Place(control, child.design, child.align, child.pinned);
        return control;
    }

    // Call this before a resize whose result is checked at once: Qt holds back the resize event of
    // a widget that is not visible until it shows.
    bool Show()
    {
        host_.show();
        return QTest::qWaitForWindowExposed(&host_);
    }

    QWidget& host() { return host_; }
    QFrame& panel() { return *panel_; }
    DesignLayout& layout() { return *layout_; }

private:
    // Owns everything here: the panel is its child, and the layout belongs to the panel, so the
    // two pointers below are not deleted by hand.
    QWidget host_;
    QFrame* panel_;
    DesignLayout* layout_;
};

} // namespace

// Lets the test tables carry a Children column through QVariant. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Children)

class DesignLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void placesControlsByTheirRules_data();
    void placesControlsByTheirRules();
    void alignedWidthChangePlacesAtOnce_data();
    void alignedWidthChangePlacesAtOnce();
    void hiddenControlIsPlacedAndStaysHidden_data();
    void hiddenControlIsPlacedAndStaysHidden();
    void hiddenAlignedControlLeavesItsEdgeUntilItShows();
    void keepsTheStackingOrder();
    void leavesTheWindowItsSize();
    void leavesOtherChildrenAlone();
    void deletedControlLeavesTheLayout();
    void widgetAddedWithoutRuleStaysPut();
    void scalesLengthsAndFonts_data();
    void scalesLengthsAndFonts();
};

void DesignLayoutTest::placesControlsByTheirRules_data()
{
    QTest::addColumn<double>("pixelsPerInch");
    QTest::addColumn<int>("inset");
    QTest::addColumn<Children>("children");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("expected");

    // The design is 200 x 100 at 120 pixels per inch; most rows resize the panel to 300 x 150.
    const QSize bigger(300, 150);
    QTest::newRow("at the design size, as designed")
        << 120.0 << 0
        << Children{{{0, 0, 200, 10}, Align::Top}, {{10, 20, 30, 40}, Align::None, kAll}, {{}, Align::Fill}}
        << kDesignSize << QList<QRect>{{0, 0, 200, 10}, {10, 20, 30, 40}, {0, 10, 200, 90}};
    QTest::newRow("tops stack in their order, bottoms from the bottom up")
        << 120.0 << 0
        << Children{{{0, 0, 200, 10}, Align::Top},
                    {{0, 10, 200, 15}, Align::Top},
                    {{0, 90, 200, 10}, Align::Bottom},
                    {{0, 70, 200, 20}, Align::Bottom}}
        << bigger << QList<QRect>{{0, 0, 300, 10}, {0, 10, 300, 15}, {0, 140, 300, 10}, {0, 120, 300, 20}};
    QTest::newRow("bottom claims its edge before right, whatever the order given")
        << 120.0 << 0 << Children{{{170, 0, 30, 80}, Align::Right}, {{0, 80, 200, 20}, Align::Bottom}}
        << bigger << QList<QRect>{{270, 0, 30, 130}, {0, 130, 300, 20}};
    QTest::newRow("rightmost in the design is placed first")
        << 120.0 << 0
        << Children{{{150, 0, 20, 100}, Align::Right},
                    {{180, 0, 20, 100}, Align::Right},
                    {{170, 0, 10, 100}, Align::Right}}
        << bigger << QList<QRect>{{250, 0, 20, 150}, {280, 0, 20, 150}, {270, 0, 10, 150}};
    QTest::newRow("the fill takes what the edges leave")
        << 120.0 << 0
        << Children{{{}, Align::Fill},
                    {{0, 0, 200, 10}, Align::Top},
                    {{0, 80, 200, 20}, Align::Bottom},
                    {{170, 10, 30, 70}, Align::Right}}
        << bigger << QList<QRect>{{0, 10, 270, 120}, {0, 0, 300, 10}, {0, 130, 300, 20}, {270, 10, 30, 120}};
    QTest::newRow("fills share the same rectangle")
        << 120.0 << 0 << Children{{{}, Align::Fill}, {{}, Align::Fill}} << bigger
        << QList<QRect>{{0, 0, 300, 150}, {0, 0, 300, 150}};
    QTest::newRow("inset keeps aligned controls off the bevel")
        << 120.0 << 1
        << Children{{{0, 0, 200, 10}, Align::Top}, {{170, 10, 30, 90}, Align::Right}, {{}, Align::Fill}}
        << bigger << QList<QRect>{{1, 1, 298, 10}, {269, 11, 30, 138}, {1, 11, 268, 138}};
    QTest::newRow("inset does not move pinned controls")
        << 120.0 << 1
        << Children{{{0, 0, 20, 10}, Align::None},
                    {{180, 90, 20, 10}, Align::None, Qt::RightEdge | Qt::BottomEdge}}
        << bigger << QList<QRect>{{0, 0, 20, 10}, {280, 140, 20, 10}};
    QTest::newRow("pinned left and right stretches")
        << 120.0 << 0 << Children{{{10, 10, 50, 20}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge}}
        << bigger << QList<QRect>{{10, 10, 150, 20}};
    QTest::newRow("pinned right alone moves")
        << 120.0 << 0 << Children{{{150, 10, 40, 20}, Align::None, Qt::TopEdge | Qt::RightEdge}} << bigger
        << QList<QRect>{{250, 10, 40, 20}};
    QTest::newRow("pinned bottom moves")
        << 120.0 << 0 << Children{{{10, 70, 40, 20}, Align::None, Qt::LeftEdge | Qt::BottomEdge}} << bigger
        << QList<QRect>{{10, 120, 40, 20}};
    QTest::newRow("pinned top and bottom stretches")
        << 120.0 << 0
        << Children{{{10, 10, 40, 20}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge}} << bigger
        << QList<QRect>{{10, 10, 40, 70}};
    QTest::newRow("pinned to all four edges stretches both ways")
        << 120.0 << 0 << Children{{{10, 10, 40, 20}, Align::None, kAll}} << bigger
        << QList<QRect>{{10, 10, 140, 70}};
    QTest::newRow("pinned to none keeps the design rectangle")
        << 120.0 << 0 << Children{{{10, 10, 40, 20}, Align::None, Qt::Edges()}} << bigger
        << QList<QRect>{{10, 10, 40, 20}};
    QTest::newRow("a control wider than the panel keeps its overhang")
        << 120.0 << 0 << Children{{{8, 8, 250, 25}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge}}
        << bigger << QList<QRect>{{8, 8, 350, 25}};
    QTest::newRow("shrinking draws pinned controls in")
        << 120.0 << 0
        << Children{{{10, 10, 80, 20}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge},
                    {{150, 70, 40, 20}, Align::None, Qt::RightEdge | Qt::BottomEdge}}
        << QSize(150, 80) << QList<QRect>{{10, 10, 30, 20}, {100, 50, 40, 20}};
    QTest::newRow("at 144 dpi the design is scaled, the inset is not")
        << 144.0 << 1
        << Children{{{170, 0, 30, 100}, Align::Right},
                    {{10, 10, 50, 20}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge}}
        << bigger << QList<QRect>{{263, 1, 36, 148}, {12, 12, 120, 24}};
}

void DesignLayoutTest::placesControlsByTheirRules()
{
    QFETCH(double, pixelsPerInch);
    QFETCH(int, inset);
    QFETCH(Children, children);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, expected);

    Stage stage(DesignScale(pixelsPerInch), QMargins(inset, inset, inset, inset));
    std::vector<QWidget*> controls;
    for (const Child& child : children)
        controls.push_back(stage.Add(child));
    QVERIFY(stage.Show());

    // The panel is visible by now, so the layout has run when resize() returns and the geometries
    // can be read without processing events.
    stage.panel().resize(size);
    for (std::size_t i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), expected[qsizetype(i)]);
}

void DesignLayoutTest::alignedWidthChangePlacesAtOnce_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("panel shown") << true;
    QTest::newRow("panel not shown yet") << false;
}

void DesignLayoutTest::alignedWidthChangePlacesAtOnce()
{
    QFETCH(bool, shown);

    // A log, a splitter and a history on the right, as a splitter drag leaves them.
    Stage stage({}, QMargins(1, 1, 1, 1));
    QWidget* history = stage.Add({{150, 1, 49, 98}, Align::Right});
    QWidget* splitter = stage.Add({{147, 1, 3, 98}, Align::Right});
    QWidget* log = stage.Add({{1, 1, 146, 98}, Align::Fill});
    if (shown)
        QVERIFY(stage.Show());

    stage.layout().SetAlignedWidth(history, 80);
    QCOMPARE(history->geometry(), QRect(119, 1, 80, 98));
    QCOMPARE(splitter->geometry(), QRect(116, 1, 3, 98));
    QCOMPARE(log->geometry(), QRect(1, 1, 115, 98));

    // The layout request the change posted finds the controls where they belong.
    if (!shown)
        QVERIFY(stage.Show());
    QCoreApplication::processEvents();
    QCOMPARE(history->geometry(), QRect(119, 1, 80, 98));

    // The new width stays through resizes.
    stage.panel().resize(260, 100);
    QCOMPARE(history->geometry(), QRect(179, 1, 80, 98));
    QCOMPARE(log->geometry(), QRect(1, 1, 175, 98));
}

void DesignLayoutTest::hiddenControlIsPlacedAndStaysHidden_data()
{
    QTest::addColumn<bool>("placedWhileShown");
    QTest::addColumn<bool>("hiddenOnPurpose");
    QTest::addColumn<bool>("staysHidden");
    QTest::newRow("hidden, placed before the panel shows") << false << true << true;
    QTest::newRow("hidden, placed while the panel shows") << true << true << true;
    // As with any layout, a new control of a shown panel appears.
    QTest::newRow("new, placed while the panel shows") << true << false << false;
}

void DesignLayoutTest::hiddenControlIsPlacedAndStaysHidden()
{
    QFETCH(bool, placedWhileShown);
    QFETCH(bool, hiddenOnPurpose);
    QFETCH(bool, staysHidden);

    Stage stage;
    if (placedWhileShown)
        QVERIFY(stage.Show());
    auto* control = new QWidget(&stage.panel());
    if (hiddenOnPurpose)
        control->hide();
    stage.layout().Place(control, {20, 10, 40, 30}, Align::None, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    if (!placedWhileShown)
        QVERIFY(stage.Show());

    stage.panel().resize(250, 100);
    QCoreApplication::processEvents();
    QCOMPARE(control->isHidden(), staysHidden);
    QCOMPARE(control->geometry(), QRect(20, 10, 90, 30));
}

void DesignLayoutTest::hiddenAlignedControlLeavesItsEdgeUntilItShows()
{
    // A status line at the bottom, a bar over it that shows now and then, and what fills the rest.
    Stage stage;
    QWidget* status = stage.Add({{0, 80, 200, 20}, Align::Bottom});
    QWidget* bar = stage.Add({{0, 50, 200, 30}, Align::Bottom});
    QWidget* rest = stage.Add({{0, 0, 200, 50}, Align::Fill});
    bar->hide();
    QVERIFY(stage.Show());
    QCoreApplication::processEvents();
    QCOMPARE(status->geometry(), QRect(0, 80, 200, 20));
    QCOMPARE(rest->geometry(), QRect(0, 0, 200, 80));

    bar->show();
    QTRY_COMPARE(rest->geometry(), QRect(0, 0, 200, 50));
    QCOMPARE(bar->geometry(), QRect(0, 50, 200, 30));
    QCOMPARE(status->geometry(), QRect(0, 80, 200, 20));
    bar->hide();
    QTRY_COMPARE(rest->geometry(), QRect(0, 0, 200, 80));
}

void DesignLayoutTest::keepsTheStackingOrder()
{
    Stage stage;
    QList<QWidget*> created;
    for (int i = 0; i < 4; ++i)
        created.push_back(new QWidget(&stage.panel()));
    // Placed in another order than created, with aligned ones among them.
    stage.layout().Place(created[3], {0, 0, 200, 10}, Align::Top);
    stage.layout().Place(created[1], {}, Align::Fill);
    stage.layout().Place(created[0], {5, 5, 10, 10}, Align::None);
    stage.layout().Place(created[2], {170, 0, 30, 100}, Align::Right);
    QVERIFY(stage.Show());
    stage.panel().resize(300, 150);

    QList<QWidget*> stacked;
    for (QObject* child : stage.panel().children()) {
        if (child->isWidgetType())
            stacked.push_back(static_cast<QWidget*>(child));
    }
    QCOMPARE(stacked, created);
}

void DesignLayoutTest::leavesTheWindowItsSize()
{
    // The panel as a window of its own, sized before it shows.
    QFrame window;
    window.setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new DesignLayout(&window, {}, kDesignSize);
    auto* fill = new QWidget(&window);
    layout->Place(fill, {}, Align::Fill);
    fill->setMinimumSize(150, 80);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.size(), QSize(300, 200));
    QCOMPARE(window.minimumSize(), QSize(0, 0));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(window.sizeHint(), kDesignSize);
    window.resize(40, 30);
    QTRY_COMPARE(window.size(), QSize(40, 30));
    // The control's own minimum is its business, not the window's.
    QCOMPARE(fill->size(), QSize(150, 80));
}

void DesignLayoutTest::leavesOtherChildrenAlone()
{
    // A drag marker or the like: a child of the panel the layout was never told about.
    Stage stage;
    stage.Add({{}, Align::Fill});
    auto* marker = new QWidget(&stage.panel());
    marker->setGeometry(50, 5, 3, 90);
    QVERIFY(stage.Show());

    stage.panel().resize(300, 150);
    QCoreApplication::processEvents();
    QCOMPARE(marker->geometry(), QRect(50, 5, 3, 90));
    delete marker;
    QCOMPARE(stage.layout().count(), 1);
}

void DesignLayoutTest::deletedControlLeavesTheLayout()
{
    Stage stage;
    QWidget* top = stage.Add({{0, 0, 200, 10}, Align::Top});
    QWidget* fill = stage.Add({{}, Align::Fill});
    QVERIFY(stage.Show());
    QCOMPARE(stage.layout().count(), 2);

    delete top;
    QCOMPARE(stage.layout().count(), 1);
    QCOMPARE(stage.layout().itemAt(0)->widget(), fill);
    QCOMPARE(stage.layout().itemAt(1), nullptr);
    stage.panel().resize(300, 150);
    QCOMPARE(fill->geometry(), QRect(0, 0, 300, 150));
}

void DesignLayoutTest::widgetAddedWithoutRuleStaysPut()
{
    Stage stage;
    auto* control = new QWidget(&stage.panel());
    control->setGeometry(30, 40, 20, 10);
    // The general QLayout call passes no design rectangle or alignment, so the control keeps the
    // geometry it has. It still becomes an item, as indexOf() shows below.
    stage.layout().addWidget(control);
    QVERIFY(stage.Show());

    stage.panel().resize(300, 150);
    QCOMPARE(control->geometry(), QRect(30, 40, 20, 10));
    QCOMPARE(stage.layout().indexOf(control), 0);
}

void DesignLayoutTest::scalesLengthsAndFonts_data()
{
    QTest::addColumn<double>("pixelsPerInch");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QRect>("scaled");
    QTest::addColumn<int>("fontPixels");

    // Position and size are each rounded, so an edge may land a pixel off its neighbour's.
    QTest::newRow("design resolution") << 120.0 << QRect(474, 1, 3, 435) << QRect(474, 1, 3, 435) << 14;
    // Factor 0.8: 379.2 becomes 379 and 2.4 becomes 2, so this right edge is at 381, while a
    // neighbour starting at 477 would land on 382.
    QTest::newRow("96") << 96.0 << QRect(474, 1, 3, 435) << QRect(379, 1, 2, 348) << 11;
    QTest::newRow("144") << 144.0 << QRect(477, 1, 304, 435) << QRect(572, 1, 365, 522) << 17;
    // Factor 1.5 makes each number a half: 1.5, 4.5, 7.5 and 10.5 become 2, 5, 8 and 11. Rounding
    // halves to even would give 4 and 10 for two of them.
    QTest::newRow("180 rounds halves up") << 180.0 << QRect(1, 3, 5, 7) << QRect(2, 5, 8, 11) << 21;
    QTest::newRow("192") << 192.0 << QRect(8, 8, 920, 25) << QRect(13, 13, 1472, 40) << 22;
    // Factor 0.025: lengths of 5 round to 0, and so would the font at 0.35, but it is held at 1
    // pixel.
    QTest::newRow("a font never vanishes") << 3.0 << QRect(0, 0, 5, 5) << QRect(0, 0, 0, 0) << 1;
}

void DesignLayoutTest::scalesLengthsAndFonts()
{
    QFETCH(double, pixelsPerInch);
    QFETCH(QRect, design);
    QFETCH(QRect, scaled);
    QFETCH(int, fontPixels);

    const DesignScale scale(pixelsPerInch);
    QCOMPARE(scale.Scaled(design), scaled);
    // Sizes scaled alone must agree with sizes scaled inside a rectangle, since the panel uses the
    // first form and its controls the second.
    QCOMPARE(scale.Scaled(design.size()), scaled.size());
    const QFont font = scale.Font({QStringLiteral("DejaVu Sans")}, 14, true);
    QCOMPARE(font.pixelSize(), fontPixels);
    QVERIFY(font.bold());
    QCOMPARE(font.families(), QStringList{QStringLiteral("DejaVu Sans")});
}

QTEST_MAIN(DesignLayoutTest)
#include "tst_designlayout.moc"
