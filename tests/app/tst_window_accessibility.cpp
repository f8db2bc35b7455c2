// What assistive technology sees of the window: names, roles, and the texts that change.

#include "platform/ticker/TRealTimeMarquee.h"
#include "tests/app/WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using app::TForm1;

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
    QTest::newRow("port") << "Edit1"
                          << "Port" << int(QAccessible::EditableText);
    QTest::newRow("start") << "Button1"
                           << "Start listening" << int(QAccessible::PushButton);
    QTest::newRow("stop") << "Button2"
                          << "Stop listening" << int(QAccessible::PushButton);
    QTest::newRow("pause") << "CheckBox2"
                           << "Pause the traffic log" << int(QAccessible::CheckBox);
    QTest::newRow("line feeds") << "CheckBox1"
                                << "Keep pairs of line feeds" << int(QAccessible::CheckBox);
    QTest::newRow("raw datagram") << "Edit2"
                                  << "Raw datagram" << int(QAccessible::EditableText);
    QTest::newRow("traffic log") << "RichEdit1"
                                 << "Traffic log" << int(QAccessible::EditableText);
    QTest::newRow("bulletin history") << "Memo2"
                                      << "Bulletin history" << int(QAccessible::EditableText);
    QTest::newRow("ticker") << "RealTimeMarquee1"
                            << "News ticker" << int(QAccessible::StaticText);
}

void WindowAccessibilityTest::everyControlSaysWhatItIsFor()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    WindowFixture fixture;
    // Found by its designer's name, as anything outside the window finds it.
    QWidget* found = fixture.form().findChild<QWidget*>(control);
    QVERIFY(found);
    QAccessibleInterface* accessible = Accessible(found);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(int(accessible->role()), role);
}

void WindowAccessibilityTest::tickerExposesItsCurrentText()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QAccessibleInterface* ticker = Accessible(ui.ticker);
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
    const WindowControls& ui = fixture.ui();
    QAccessibleInterface* status = Accessible(ui.statusBar);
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
