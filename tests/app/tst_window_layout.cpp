// The window's layout, keyboard handling and splitter, driven on the real window.

#include "tests/app/WindowFixture.h"
#include "ticker/Ticker.h"
#include "widgets/Panel.h"
#include "widgets/SplitterHandle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <cmath>

using app::MainWindow;

namespace {

// A design length at the screen's resolution, as the window scales it.
int Scaled(const QWidget& widget, int designPixels)
{
    // The design is drawn for 120 dpi. Dividing by a double and rounding avoids the truncation of
    // integer division: at 96 dpi, 73 gives 58.4 and so 58, while 91 gives 72.8 and so 73.
    return int(std::lround(designPixels * widget.logicalDpiY() / 120.0));
}

// Position and size are rounded one by one, so the right edge is the sum of two rounded values and
// can differ by a pixel from the rounded sum.
QRect ScaledRect(const QWidget& widget, int x, int y, int w, int h)
{
    return {Scaled(widget, x), Scaled(widget, y), Scaled(widget, w), Scaled(widget, h)};
}

// Null when no widget of the application has the focus.
QWidget* Focused()
{
    return QApplication::focusWidget();
}

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsAtTheRequestedResolution();
    void showsTheDesignedControls();
    void placesControlsAtTheScaledDesign();
    void resizingStretchesWhatIsPinned();
    void captionsFitTheirControls();
    void screenshotShowsTheLayout();
    void tabVisitsControlsInTheirOrder();
    void altLetterClicksButtonsAndTogglesCheckBoxes();
    void enterAndEscClickOnlyTheFocusedButton();
    void tickerIgnoresClicks();
    void splitterKeepsItsLimitsAndEscCancels();

private:
    std::unique_ptr<WindowFixture> fixture_;
};

void WindowLayoutTest::init()
{
    // Start() is not called, so the tests begin idle, with Start focused and Stop disabled. The
    // keyboard tests depend on that.
    fixture_ = std::make_unique<WindowFixture>();
}

void WindowLayoutTest::cleanup()
{
    fixture_.reset();
}

void WindowLayoutTest::runsAtTheRequestedResolution()
{
    // The variants at other resolutions ask for theirs through the font dpi; one that quietly ran at 96
    // would prove nothing.
    bool requested = false;
    // The flag stays false when the variable is unset or is not a number; both cases skip the
    // test.
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI", &requested);
    if (!requested)
        QSKIP("no resolution requested");
    QCOMPARE(fixture_->form().logicalDpiY(), dpi);
}

void WindowLayoutTest::showsTheDesignedControls()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    QCOMPARE(form.windowTitle(), QStringLiteral("Dravik Demo"));
    QCOMPARE(form.frameGeometry().size(), QSize(800, 576));
    QCOMPARE(ui.startButton->text(), QStringLiteral("Start &Listen"));
    QCOMPARE(ui.stopButton->text(), QStringLiteral("&Stop Listen"));
    QCOMPARE(ui.lfBox->text(), QStringLiteral("&LF"));
    QCOMPARE(ui.pauseBox->text(), QStringLiteral("&Pause"));
    QVERIFY(!ui.lfBox->isChecked() && !ui.pauseBox->isChecked());
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("wait for kivo "));
    QVERIFY(ui.echoEdit->isReadOnly());
    QCOMPARE(ui.ticker->Text(), QStringLiteral("..."));
    QVERIFY(ui.ticker->Active());
    QVERIFY(ui.hiddenEdit->isHidden());
    QVERIFY(!ui.statusBar->isSizeGripEnabled());
    QCOMPARE(Focused(), ui.startButton);

    // The ticker lies in front of the top panel; the log in front of the hidden edit.
    const QObjectList top = form.children();
    QVERIFY(top.indexOf(ui.ticker) > top.indexOf(ui.topPanel));
    const QObjectList inner = ui.bottomPanel->children();
    QVERIFY(inner.indexOf(ui.trafficLog) > inner.indexOf(ui.hiddenEdit));

    QCOMPARE(form.font().pixelSize(), Scaled(form, 14));
    QCOMPARE(ui.echoEdit->font().pixelSize(), Scaled(form, 17));
    QVERIFY(ui.echoEdit->font().bold());
    QCOMPARE(ui.trafficLog->font().pixelSize(), Scaled(form, 17));
    QCOMPARE(ui.history->font().pixelSize(), Scaled(form, 20));
    QCOMPARE(ui.ticker->font().pixelSize(), Scaled(form, 20));
    QVERIFY(ui.ticker->font().bold());
    QCOMPARE(ui.trafficLog->palette().color(QPalette::Text), QColor(0, 255, 0));
    QCOMPARE(ui.trafficLog->palette().color(QPalette::Base), QColor(0, 0, 0));
}

void WindowLayoutTest::placesControlsAtTheScaledDesign()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    // The client size is read from the window because the fixed outer size leaves it dependent on
    // the platform's frame.
    const int clientWidth = form.width();
    const int clientHeight = form.height();

    QCOMPARE(ui.topPanel->geometry(), QRect(0, 0, clientWidth, Scaled(form, 73)));
    QCOMPARE(ui.statusBar->geometry(),
             QRect(0, clientHeight - Scaled(form, 19), clientWidth, Scaled(form, 19)));
    // Takes what the top panel and the status bar leave. The two heights are rounded separately,
    // just as those two are placed, so the three areas meet without a gap or an overlap.
    QCOMPARE(ui.bottomPanel->geometry(),
             QRect(0, Scaled(form, 73), clientWidth, clientHeight - Scaled(form, 73) - Scaled(form, 19)));

    QCOMPARE(ui.startButton->geometry(), ScaledRect(form, 70, 40, 91, 23));
    QCOMPARE(ui.stopButton->geometry(), ScaledRect(form, 168, 40, 81, 23));
    QCOMPARE(ui.portEdit->geometry(), ScaledRect(form, 10, 38, 55, 24));
    QCOMPARE(ui.pauseBox->geometry(), ScaledRect(form, 256, 40, 65, 25));
    QCOMPARE(ui.lfBox->geometry(), ScaledRect(form, 336, 40, 65, 25));
    // Edit2 and the ticker keep their overhang beyond the right edge.
    QCOMPARE(ui.echoEdit->x() + ui.echoEdit->width() - ui.topPanel->width(),
             Scaled(form, 408) + Scaled(form, 375) - Scaled(form, 782));
    // Each term is rounded before the sum, as in the placement. By design the overhang is 8 + 920
    // - 782 = 146; at 96 dpi it is 6 + 736 - 626 = 116, where scaling 146 in one step would give
    // 117.
    QCOMPARE(ui.ticker->x() + ui.ticker->width() - clientWidth,
             Scaled(form, 8) + Scaled(form, 920) - Scaled(form, 782));
    QCOMPARE(ui.ticker->y(), Scaled(form, 8));

    // Inside the bevel: the log, the splitter, then the history on the right.
    const QRect inside = ui.bottomPanel->rect().adjusted(1, 1, -1, -1);
    // QRect::right() is the last column inside the rectangle, so the + 1 gives the edge from which
    // the width is taken.
    QCOMPARE(ui.history->geometry(),
             QRect(inside.right() + 1 - Scaled(form, 304), inside.top(), Scaled(form, 304), inside.height()));
    QCOMPARE(ui.splitter->geometry().right() + 1, ui.history->x());
    // This constructor takes the two corners, both included: the log ends in the column just
    // before the splitter.
    QCOMPARE(ui.trafficLog->geometry(),
             QRect(inside.topLeft(), QPoint(ui.splitter->x() - 1, inside.bottom())));
}

void WindowLayoutTest::resizingStretchesWhatIsPinned()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    const QRect edit2 = ui.echoEdit->geometry();
    const QRect ticker = ui.ticker->geometry();
    const QRect log = ui.trafficLog->geometry();
    const int history = ui.history->width();
    const int panel1 = ui.topPanel->height();

    form.resize(form.width() + 100, form.height() + 50);
    QTRY_COMPARE(ui.echoEdit->width(), edit2.width() + 100);
    QCOMPARE(ui.echoEdit->pos(), edit2.topLeft());
    QCOMPARE(ui.ticker->width(), ticker.width() + 100);
    QCOMPARE(ui.trafficLog->width(), log.width() + 100);
    QCOMPARE(ui.trafficLog->height(), log.height() + 50);
    QCOMPARE(ui.history->width(), history);
    QCOMPARE(ui.topPanel->height(), panel1);
    QCOMPARE(ui.statusBar->geometry().bottom(), form.height() - 1);
    QCOMPARE(ui.startButton->geometry(), ScaledRect(form, 70, 40, 91, 23));
}

void WindowLayoutTest::captionsFitTheirControls()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    for (QPushButton* button : {ui.startButton, ui.stopButton}) {
        // The "&" marks the mnemonic and takes no room as a character of its own, so it is removed
        // before measuring. text() returns a copy; the button keeps its caption.
        const QString caption = button->text().remove(u'&');
        QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(caption) + 4 <= button->width(),
                 qPrintable(caption));
    }
    for (QCheckBox* box : {ui.lfBox, ui.pauseBox}) {
        const QString caption = box->text().remove(u'&');
        // A check box shares its width between the indicator, the gap after it and the caption, so
        // the style's values for the first two are added to the text.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        QVERIFY2(indicator + QFontMetrics(box->font()).horizontalAdvance(caption) <= box->width(),
                 qPrintable(caption));
    }
    // Fonts come out at their scaled heights, whatever the screen's scale.
    QCOMPARE(QFontInfo(ui.echoEdit->font()).pixelSize(), Scaled(form, 17));
    // QFontInfo describes the font really in use, whereas QFont::pixelSize() just returns what was
    // asked for.
    QCOMPARE(QFontInfo(ui.history->font()).pixelSize(), Scaled(form, 20));
    QCOMPARE(QFontInfo(ui.ticker->font()).pixelSize(), Scaled(form, 20));
    // The controls of the top panel stand side by side.
    const QList<QWidget*> row = {ui.portEdit, ui.startButton, ui.stopButton,
                                 ui.pauseBox, ui.lfBox,       ui.echoEdit};
    // Starts at 1 to compare each control with its left neighbour. As right() is the last column
    // covered, touching controls pass and overlapping ones fail.
    for (qsizetype i = 1; i < row.size(); ++i)
        QVERIFY(row[i - 1]->geometry().right() < row[i]->geometry().left());
}

void WindowLayoutTest::screenshotShowsTheLayout()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    const QImage shot = form.grab().toImage();
    const qreal ratio = form.devicePixelRatioF();
    // The image is in device pixels, the widget sizes in logical ones; a ratio of 2 doubles both
    // sides of the picture.
    QCOMPARE(shot.size(), form.size() * ratio);

    // A point well inside a control, in the screenshot's own pixels.
    auto colourIn = [&](QWidget* control, qreal fx, qreal fy) {
        // Controls sit in nested panels, so their origin is mapped to the form first. With a
        // control at x = 100, 200 wide, fx = 0.5 and a ratio of 2, the logical x is 200 and the
        // pixel read is at 400.
        const QRect r(control->mapTo(&form, QPoint()), control->size());
        const QPointF at(r.x() + r.width() * fx, r.y() + r.height() * fy);
        return shot.pixelColor((at * ratio).toPoint());
    };
    // The fractions have to land on background: a point on a letter would give the text's colour.
    QCOMPARE(colourIn(ui.trafficLog, 0.6, 0.8), QColor(Qt::black));
    QCOMPARE(colourIn(ui.echoEdit, 0.5, 0.9), QColor(Qt::black));
    QCOMPARE(colourIn(ui.history, 0.4, 0.5), ui.history->palette().color(QPalette::Base));
    QCOMPARE(colourIn(ui.statusBar, 0.5, 0.5), form.palette().color(QPalette::Window));
}

void WindowLayoutTest::tabVisitsControlsInTheirOrder()
{
    const WindowControls& ui = fixture_->ui();
    // Stop is disabled while idle and passed over; the hidden edit is never visited.
    const QList<QWidget*> expected = {ui.portEdit, ui.echoEdit,   ui.lfBox,      ui.pauseBox,
                                      ui.history,  ui.trafficLog, ui.startButton};
    // The walk begins at Start and its seventh Tab ends there, so the list covers the full circle.
    QCOMPARE(Focused(), ui.startButton);
    for (QWidget* next : expected) {
        // The focus is looked up anew for each key, so the key goes to the control reached by the
        // one before.
        QTest::keyClick(Focused(), Qt::Key_Tab);
        QCOMPARE(Focused(), next);
    }
}

void WindowLayoutTest::altLetterClicksButtonsAndTogglesCheckBoxes()
{
    MainWindow& form = fixture_->form();
    const WindowControls& ui = fixture_->ui();
    // Alt+S reaches nothing while Stop is disabled.
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QVERIFY(ui.startButton->isEnabled());

    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(ui.stopButton->isEnabled());
    QVERIFY(!ui.lfBox->isChecked());

    // While listening, Start is disabled and Alt+L goes on to "LF".
    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(ui.lfBox->isChecked());
    QCOMPARE(Focused(), ui.lfBox);
    QCOMPARE(ui.hiddenEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(!ui.lfBox->isChecked());
    QCOMPARE(ui.hiddenEdit->lineWrapMode(), QPlainTextEdit::NoWrap);

    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    QVERIFY(ui.pauseBox->isChecked());
    QCOMPARE(Focused(), ui.pauseBox);

    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QVERIFY(ui.startButton->isEnabled());
    QVERIFY(!ui.stopButton->isEnabled());
}

void WindowLayoutTest::enterAndEscClickOnlyTheFocusedButton()
{
    const WindowControls& ui = fixture_->ui();
    // An enabled Stop button is the sign that listening began. Return in the port box must not set
    // it off, as it would if Start acted as the window's default button.
    ui.portEdit->setFocus();
    QTest::keyClick(ui.portEdit, Qt::Key_Return);
    QTest::keyClick(ui.portEdit, Qt::Key_Escape);
    QVERIFY(!ui.stopButton->isEnabled());

    ui.startButton->setFocus();
    QTest::keyClick(ui.startButton, Qt::Key_Escape);
    QVERIFY(!ui.stopButton->isEnabled());
    // Return on the focused Start button does click it, which also shows that the checks before
    // were able to fail.
    QTest::keyClick(ui.startButton, Qt::Key_Return);
    QVERIFY(ui.stopButton->isEnabled());
}

void WindowLayoutTest::tickerIgnoresClicks()
{
    const WindowControls& ui = fixture_->ui();
    QCOMPARE(ui.ticker->cursor().shape(), Qt::ArrowCursor);
    // Without a focus policy a click cannot take the focus from the control that has it, as the
    // comparison after the click confirms.
    QCOMPARE(ui.ticker->focusPolicy(), Qt::NoFocus);
    QWidget* before = Focused();
    QTest::mouseClick(ui.ticker, Qt::LeftButton);
    QCOMPARE(Focused(), before);
    QCOMPARE(ui.ticker->Text(), QStringLiteral("..."));
}

void WindowLayoutTest::splitterKeepsItsLimitsAndEscCancels()
{
    const WindowControls& ui = fixture_->ui();
    widgets::SplitterHandle* splitter = ui.splitter;
    // In the splitter's own coordinates, as the mouse calls expect.
    const QPoint grip(splitter->width() / 2, splitter->height() / 2);
    const int original = ui.history->width();

    // Performs one complete drag by dx. The release is sent even after Escape, because a real
    // button still comes up then, and that release must not bring the cancelled move into effect.
    auto drag = [&](int dx, bool cancel) {
        const int before = ui.history->width();
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip + QPoint(dx, 0));
        QVERIFY(splitter->Dragging());
        QCOMPARE(ui.history->width(), before); // only the bar moves while dragging
        if (cancel) {
            QTest::keyClick(splitter, Qt::Key_Escape);
            QVERIFY(!splitter->Dragging());
        }
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(dx, 0));
    };

    // The history lies to the right of the bar, so a negative dx widens it. The distance is far
    // beyond the window, which makes a completed drag stop at the limit; cancelled, it must leave
    // the width as it was.
    drag(-100000, true);
    QCOMPARE(ui.history->width(), original);

    drag(-100000, false);
    // The 40 pixels kept free include the bevel, one pixel on either side, so the log keeps 38. In
    // a panel 800 wide with a bar of 5, the history could grow to 755.
    QCOMPARE(ui.history->width(), ui.bottomPanel->width() - 40 - splitter->width());
    QCOMPARE(splitter->geometry().right() + 1, ui.history->x());

    drag(100000, false);
    // The other limit is the history's own smallest width, 40 pixels at any resolution.
    QCOMPARE(ui.history->width(), 40);
}

QTEST_MAIN(WindowLayoutTest)
#include "tst_window_layout.moc"
