// The window's layout, keyboard handling and splitter, driven on the real window.

#include "TRealTimeMarquee.h"
#include "TSplitter.h"
#include "TPanel.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <cmath>

namespace {

// A design length at the screen's resolution, as the window scales it.
int Scaled(const QWidget& widget, int designPixels)
{
    return int(std::lround(designPixels * widget.logicalDpiY() / 120.0));
}

QRect ScaledRect(const QWidget& widget, int x, int y, int w, int h)
{
    return {Scaled(widget, x), Scaled(widget, y), Scaled(widget, w), Scaled(widget, h)};
}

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

    void showsTheDesignedControls();
    void placesControlsAtTheScaledDesign();
    void resizingStretchesWhatIsAnchored();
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
    fixture_ = std::make_unique<WindowFixture>();
}

void WindowLayoutTest::cleanup()
{
    fixture_.reset();
}

void WindowLayoutTest::showsTheDesignedControls()
{
    TForm1& form = fixture_->form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Dravik Demo"));
    QCOMPARE(form.frameGeometry().size(), QSize(800, 576));
    QCOMPARE(form.Button1->text(), QStringLiteral("Start &Listen"));
    QCOMPARE(form.Button2->text(), QStringLiteral("&Stop Listen"));
    QCOMPARE(form.CheckBox1->text(), QStringLiteral("&LF"));
    QCOMPARE(form.CheckBox2->text(), QStringLiteral("&Pause"));
    QVERIFY(!form.CheckBox1->isChecked() && !form.CheckBox2->isChecked());
    QCOMPARE(form.Edit2->text(), QStringLiteral("wait for kivo "));
    QVERIFY(form.Edit2->isReadOnly());
    QCOMPARE(form.RealTimeMarquee1->Items()[0].Text(), QStringLiteral("..."));
    QVERIFY(form.RealTimeMarquee1->Active());
    QVERIFY(form.Memo1->isHidden());
    QVERIFY(!form.StatusBar1->isSizeGripEnabled());
    QCOMPARE(Focused(), form.Button1);

    // The ticker lies in front of the top panel; the log in front of the hidden memo.
    const QObjectList top = form.children();
    QVERIFY(top.indexOf(form.RealTimeMarquee1) > top.indexOf(form.Panel1));
    const QObjectList inner = form.Panel2->children();
    QVERIFY(inner.indexOf(form.RichEdit1) > inner.indexOf(form.Memo1));

    QCOMPARE(form.font().pixelSize(), Scaled(form, 14));
    QCOMPARE(form.Edit2->font().pixelSize(), Scaled(form, 17));
    QVERIFY(form.Edit2->font().bold());
    QCOMPARE(form.RichEdit1->font().pixelSize(), Scaled(form, 17));
    QCOMPARE(form.Memo2->font().pixelSize(), Scaled(form, 20));
    QCOMPARE(form.RealTimeMarquee1->font().pixelSize(), Scaled(form, 20));
    QVERIFY(form.RealTimeMarquee1->font().bold());
    QCOMPARE(form.RichEdit1->palette().color(QPalette::Text), QColor(0, 255, 0));
    QCOMPARE(form.RichEdit1->palette().color(QPalette::Base), QColor(0, 0, 0));
}

void WindowLayoutTest::placesControlsAtTheScaledDesign()
{
    TForm1& form = fixture_->form();
    const int clientWidth = form.width();
    const int clientHeight = form.height();

    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, clientWidth, Scaled(form, 73)));
    QCOMPARE(form.StatusBar1->geometry(),
             QRect(0, clientHeight - Scaled(form, 19), clientWidth, Scaled(form, 19)));
    QCOMPARE(form.Panel2->geometry(), QRect(0, Scaled(form, 73), clientWidth,
                                            clientHeight - Scaled(form, 73) - Scaled(form, 19)));

    QCOMPARE(form.Button1->geometry(), ScaledRect(form, 70, 40, 91, 23));
    QCOMPARE(form.Button2->geometry(), ScaledRect(form, 168, 40, 81, 23));
    QCOMPARE(form.Edit1->geometry(), ScaledRect(form, 10, 38, 55, 24));
    QCOMPARE(form.CheckBox2->geometry(), ScaledRect(form, 256, 40, 65, 25));
    QCOMPARE(form.CheckBox1->geometry(), ScaledRect(form, 336, 40, 65, 25));
    // Edit2 and the ticker keep their overhang beyond the right edge.
    QCOMPARE(form.Edit2->x() + form.Edit2->width() - form.Panel1->width(),
             Scaled(form, 408) + Scaled(form, 375) - Scaled(form, 782));
    QCOMPARE(form.RealTimeMarquee1->x() + form.RealTimeMarquee1->width() - clientWidth,
             Scaled(form, 8) + Scaled(form, 920) - Scaled(form, 782));
    QCOMPARE(form.RealTimeMarquee1->y(), Scaled(form, 8));

    // Inside the bevel: the log, the splitter, then the history on the right.
    const QRect inside = form.Panel2->rect().adjusted(1, 1, -1, -1);
    QCOMPARE(form.Memo2->geometry(),
             QRect(inside.right() + 1 - Scaled(form, 304), inside.top(), Scaled(form, 304), inside.height()));
    QCOMPARE(form.Splitter1->geometry().right() + 1, form.Memo2->x());
    QCOMPARE(form.RichEdit1->geometry(), QRect(inside.topLeft(), QPoint(form.Splitter1->x() - 1, inside.bottom())));
}

void WindowLayoutTest::resizingStretchesWhatIsAnchored()
{
    TForm1& form = fixture_->form();
    const QRect edit2 = form.Edit2->geometry();
    const QRect ticker = form.RealTimeMarquee1->geometry();
    const QRect log = form.RichEdit1->geometry();
    const int history = form.Memo2->width();
    const int panel1 = form.Panel1->height();

    form.resize(form.width() + 100, form.height() + 50);
    QTRY_COMPARE(form.Edit2->width(), edit2.width() + 100);
    QCOMPARE(form.Edit2->pos(), edit2.topLeft());
    QCOMPARE(form.RealTimeMarquee1->width(), ticker.width() + 100);
    QCOMPARE(form.RichEdit1->width(), log.width() + 100);
    QCOMPARE(form.RichEdit1->height(), log.height() + 50);
    QCOMPARE(form.Memo2->width(), history);
    QCOMPARE(form.Panel1->height(), panel1);
    QCOMPARE(form.StatusBar1->geometry().bottom(), form.height() - 1);
    QCOMPARE(form.Button1->geometry(), ScaledRect(form, 70, 40, 91, 23));
}

void WindowLayoutTest::captionsFitTheirControls()
{
    TForm1& form = fixture_->form();
    for (QPushButton* button : {form.Button1, form.Button2}) {
        const QString caption = button->text().remove(u'&');
        QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(caption) + 4 <= button->width(), qPrintable(caption));
    }
    for (QCheckBox* box : {form.CheckBox1, form.CheckBox2}) {
        const QString caption = box->text().remove(u'&');
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        QVERIFY2(indicator + QFontMetrics(box->font()).horizontalAdvance(caption) <= box->width(), qPrintable(caption));
    }
    // Fonts come out at their scaled heights, whatever the screen's scale.
    QCOMPARE(QFontInfo(form.Edit2->font()).pixelSize(), Scaled(form, 17));
    QCOMPARE(QFontInfo(form.Memo2->font()).pixelSize(), Scaled(form, 20));
    QCOMPARE(QFontInfo(form.RealTimeMarquee1->font()).pixelSize(), Scaled(form, 20));
    // The controls of the top panel stand side by side.
    const QList<QWidget*> row = {form.Edit1, form.Button1, form.Button2, form.CheckBox2, form.CheckBox1, form.Edit2};
    for (qsizetype i = 1; i < row.size(); ++i)
        QVERIFY(row[i - 1]->geometry().right() < row[i]->geometry().left());
}

void WindowLayoutTest::screenshotShowsTheLayout()
{
    TForm1& form = fixture_->form();
    const QImage shot = form.grab().toImage();
    const qreal ratio = form.devicePixelRatioF();
    QCOMPARE(shot.size(), form.size() * ratio);

    // A point well inside a control, in the screenshot's own pixels.
    auto colourIn = [&](QWidget* control, qreal fx, qreal fy) {
        const QRect r(control->mapTo(&form, QPoint()), control->size());
        const QPointF at(r.x() + r.width() * fx, r.y() + r.height() * fy);
        return shot.pixelColor((at * ratio).toPoint());
    };
    QCOMPARE(colourIn(form.RichEdit1, 0.6, 0.8), QColor(Qt::black));
    QCOMPARE(colourIn(form.Edit2, 0.5, 0.9), QColor(Qt::black));
    QCOMPARE(colourIn(form.Memo2, 0.4, 0.5), form.Memo2->palette().color(QPalette::Base));
    QCOMPARE(colourIn(form.StatusBar1, 0.5, 0.5), form.palette().color(QPalette::Window));
}

void WindowLayoutTest::tabVisitsControlsInTheirOrder()
{
    TForm1& form = fixture_->form();
    // Stop is disabled while idle and passed over; the hidden memo is never visited.
    const QList<QWidget*> expected = {form.Edit1, form.Edit2, form.CheckBox1, form.CheckBox2,
                                      form.Memo2, form.RichEdit1, form.Button1};
    QCOMPARE(Focused(), form.Button1);
    for (QWidget* next : expected) {
        QTest::keyClick(Focused(), Qt::Key_Tab);
        QCOMPARE(Focused(), next);
    }
}

void WindowLayoutTest::altLetterClicksButtonsAndTogglesCheckBoxes()
{
    TForm1& form = fixture_->form();
    // Alt+S reaches nothing while Stop is disabled.
    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QVERIFY(form.Button1->isEnabled());

    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(form.Button2->isEnabled());
    QVERIFY(!form.CheckBox1->isChecked());

    // While listening, Start is disabled and Alt+L goes on to "LF".
    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(form.CheckBox1->isChecked());
    QCOMPARE(Focused(), form.CheckBox1);
    QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QTest::keyClick(&form, Qt::Key_L, Qt::AltModifier);
    QVERIFY(!form.CheckBox1->isChecked());
    QCOMPARE(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

    QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    QVERIFY(form.CheckBox2->isChecked());
    QCOMPARE(Focused(), form.CheckBox2);

    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.Button2->isEnabled());
}

void WindowLayoutTest::enterAndEscClickOnlyTheFocusedButton()
{
    TForm1& form = fixture_->form();
    form.Edit1->setFocus();
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    QVERIFY(!form.Button2->isEnabled());

    form.Button1->setFocus();
    QTest::keyClick(form.Button1, Qt::Key_Escape);
    QVERIFY(!form.Button2->isEnabled());
    QTest::keyClick(form.Button1, Qt::Key_Return);
    QVERIFY(form.Button2->isEnabled());
}

void WindowLayoutTest::tickerIgnoresClicks()
{
    TForm1& form = fixture_->form();
    QCOMPARE(form.RealTimeMarquee1->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(form.RealTimeMarquee1->focusPolicy(), Qt::NoFocus);
    QWidget* before = Focused();
    QTest::mouseClick(form.RealTimeMarquee1, Qt::LeftButton);
    QCOMPARE(Focused(), before);
    QCOMPARE(form.RealTimeMarquee1->Items()[0].Text(), QStringLiteral("..."));
}

void WindowLayoutTest::splitterKeepsItsLimitsAndEscCancels()
{
    TForm1& form = fixture_->form();
    TSplitter* splitter = form.Splitter1;
    const QPoint grip(splitter->width() / 2, splitter->height() / 2);
    const int original = form.Memo2->width();

    auto drag = [&](int dx, bool cancel) {
        const int before = form.Memo2->width();
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip + QPoint(dx, 0));
        QVERIFY(splitter->Dragging());
        QCOMPARE(form.Memo2->width(), before); // only the bar moves while dragging
        if (cancel) {
            QTest::keyClick(splitter, Qt::Key_Escape);
            QVERIFY(!splitter->Dragging());
        }
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(dx, 0));
    };

    drag(-100000, true);
    QCOMPARE(form.Memo2->width(), original);

    drag(-100000, false);
    QCOMPARE(form.Memo2->width(), form.Panel2->width() - 40 - splitter->width());
    QCOMPARE(splitter->geometry().right() + 1, form.Memo2->x());

    drag(100000, false);
    QCOMPARE(form.Memo2->width(), 40);
}

QTEST_MAIN(WindowLayoutTest)
#include "tst_window_layout.moc"
