// What assistive technology sees of the window: names, roles, and the texts that change.

#include "TRealTimeMarquee.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

// Change events only flow while a screen reader's bridge is active, which the offscreen platform never
// has; the tests read the interfaces as a screen reader would after a change.

namespace {

QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class WindowAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlSaysWhatItIsFor_data();
    void everyControlSaysWhatItIsFor();
    void tickerExposesItsCurrentText();
    void statusLineIsReadAsItsMessage();
};

void WindowAccessibilityTest::everyControlSaysWhatItIsFor_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("port") << "Edit1" << "Port" << int(QAccessible::EditableText);
    QTest::newRow("start") << "Button1" << "Start listening" << int(QAccessible::PushButton);
    QTest::newRow("stop") << "Button2" << "Stop listening" << int(QAccessible::PushButton);
    QTest::newRow("pause") << "CheckBox2" << "Pause the traffic log" << int(QAccessible::CheckBox);
    QTest::newRow("line feeds") << "CheckBox1" << "Keep pairs of line feeds" << int(QAccessible::CheckBox);
    QTest::newRow("raw datagram") << "Edit2" << "Raw datagram" << int(QAccessible::EditableText);
    QTest::newRow("traffic log") << "RichEdit1" << "Traffic log" << int(QAccessible::EditableText);
    QTest::newRow("bulletin history") << "Memo2" << "Bulletin history" << int(QAccessible::EditableText);
    QTest::newRow("ticker") << "RealTimeMarquee1" << "News ticker" << int(QAccessible::StaticText);
}

void WindowAccessibilityTest::everyControlSaysWhatItIsFor()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    WindowFixture fixture;
    TForm1& form = fixture.form();
    const std::map<QString, QWidget*> controls = {
        {"Edit1", form.Edit1},         {"Button1", form.Button1},     {"Button2", form.Button2},
        {"CheckBox1", form.CheckBox1}, {"CheckBox2", form.CheckBox2}, {"Edit2", form.Edit2},
        {"RichEdit1", form.RichEdit1}, {"Memo2", form.Memo2},         {"RealTimeMarquee1", form.RealTimeMarquee1},
    };
    QAccessibleInterface* accessible = Accessible(controls.at(control));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(int(accessible->role()), role);
}

void WindowAccessibilityTest::tickerExposesItsCurrentText()
{
    WindowFixture fixture;
    TForm1& form = fixture.form();
    QAccessibleInterface* ticker = Accessible(form.RealTimeMarquee1);
    QCOMPARE(ticker->text(QAccessible::Value), QStringLiteral("..."));

    QVERIFY(fixture.Start());
    QVERIFY(fixture.Deliver("/M80 <b>Storm</b> /Q04 warning"));
    QCOMPARE(ticker->text(QAccessible::Value), QStringLiteral("KivoNews0: <b>Storm</b>+++warning"));
    QCOMPARE(ticker->text(QAccessible::Description), ticker->text(QAccessible::Value));
}

void WindowAccessibilityTest::statusLineIsReadAsItsMessage()
{
    WindowFixture fixture;
    TForm1& form = fixture.form();
    QAccessibleInterface* status = Accessible(form.StatusBar1);
    QCOMPARE(int(status->role()), int(QAccessible::StatusBar));
    QCOMPARE(status->text(QAccessible::Description), QStringLiteral("Status"));

    QVERIFY(fixture.Start());
    QVERIFY(!form.StatusText().isEmpty());
    QCOMPARE(status->text(QAccessible::Name), form.StatusText());

    QVERIFY(fixture.Deliver(std::string(1500, 'x')));
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Message too long"));
}

QTEST_MAIN(WindowAccessibilityTest)
#include "tst_window_accessibility.moc"
