// What assistive technology sees of the window: names, roles, and the texts that change.

#include "tests/app/WindowFixture.h"
#include "ticker/Ticker.h"
#include "ticker/TickerProbe.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using app::MainWindow;

// Change events only flow while a screen reader's bridge is active, which the offscreen platform never
// has; the tests read the interfaces as a screen reader would after a change. The events themselves are
// tested on an accessibility bus (tests/atspi).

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
    void windowIsAWindowNamedByItsTitle();
    void tickerExposesItsCurrentText();
    void statusLineIsReadAsItsMessage();
    void logAndHistoryReadAsShown();
    void readerChoicesAreOnTheContextMenus();
    void tickerPausesFromTheKeyboard();
    void tickerShortcutTakesNoOtherKey();
};

void WindowAccessibilityTest::everyControlSaysWhatItIsFor_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("role");
    // A control with a caption is named by it, so what the operator sees is what a reader says and what
    // speech input takes; the longer explanation is its description.
    QTest::newRow("port") << "Edit1"
                          << "Port"
                          << "" << int(QAccessible::EditableText);
    QTest::newRow("start") << "Button1"
                           << "Start Listen"
                           << "Start listening for datagrams on the port" << int(QAccessible::PushButton);
    QTest::newRow("stop") << "Button2"
                          << "Stop Listen"
                          << "Stop listening and close the socket" << int(QAccessible::PushButton);
    QTest::newRow("pause") << "CheckBox2"
                           << "Pause"
                           << "Pause the traffic log" << int(QAccessible::CheckBox);
    QTest::newRow("line feeds") << "CheckBox1"
                                << "LF"
                                << "Keep pairs of line feeds in the traffic log"
                                << int(QAccessible::CheckBox);
    QTest::newRow("raw datagram") << "Edit2"
                                  << "Raw datagram"
                                  << "The last datagram received" << int(QAccessible::EditableText);
    QTest::newRow("traffic log") << "RichEdit1"
                                 << "Traffic log"
                                 << "The logged datagrams, newest last" << int(QAccessible::EditableText);
    QTest::newRow("bulletin history") << "Memo2"
                                      << "Bulletin history"
                                      << "The bulletins, newest first" << int(QAccessible::EditableText);
    QTest::newRow("ticker") << "RealTimeMarquee1"
                            << "News ticker"
                            << "..." << int(QAccessible::StaticText);
}

void WindowAccessibilityTest::everyControlSaysWhatItIsFor()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, role);
    WindowFixture fixture;
    // Found by its object name, as anything outside the window finds it.
    QWidget* found = fixture.form().findChild<QWidget*>(control);
    QVERIFY(found);
    QAccessibleInterface* accessible = Accessible(found);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    QCOMPARE(int(accessible->role()), role);
    // Label in name: the visible caption, without its mnemonic's marker, is part of the name.
    if (const auto* button = qobject_cast<QAbstractButton*>(found))
        QVERIFY(name.contains(QString(button->text()).remove(u'&')));
}

void WindowAccessibilityTest::windowIsAWindowNamedByItsTitle()
{
    WindowFixture fixture;
    QAccessibleInterface* window = Accessible(&fixture.form());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Dravik Demo"));
    QVERIFY(window->state().active);
    // Its controls are its children, as before.
    QVERIFY(window->childCount() > 0);
    QCOMPARE(Accessible(fixture.ui().trafficLog)->parent()->parent()->object(), &fixture.form());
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
    MainWindow& form = fixture.form();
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

void WindowAccessibilityTest::logAndHistoryReadAsShown()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());
    QVERIFY(fixture.Deliver(LoggedDatagram("first entry")));
    QVERIFY(fixture.Deliver(LoggedDatagram("second\tentry")));
    QVERIFY(fixture.Deliver("/M80 <b>Storm</b> /Q04 warning"));

    QAccessibleTextInterface* log = Accessible(ui.trafficLog)->textInterface();
    QVERIFY(log);
    const QString shown = ui.trafficLog->toPlainText();
    QCOMPARE(log->text(0, log->characterCount()), shown);
    // The caret follows the log to its end; the line before it is the newest entry.
    QCOMPARE(log->cursorPosition(), int(shown.size()));
    int start = 0;
    int end = 0;
    QCOMPARE(log->textBeforeOffset(-2, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("second\tentry"));
    QCOMPARE(log->textAtOffset(start + 8, QAccessible::WordBoundary, &start, &end), QStringLiteral("entry"));

    QAccessibleTextInterface* history = Accessible(ui.history)->textInterface();
    QVERIFY(history);
    QCOMPARE(history->text(0, -1), ui.history->toPlainText());
    QCOMPARE(history->textAtOffset(0, QAccessible::ParagraphBoundary, &start, &end),
             QStringLiteral("KivoNews0: <b>Storm</b>+++warning"));
}

void WindowAccessibilityTest::readerChoicesAreOnTheContextMenus()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    auto* announce = fixture.form().findChild<QAction*>(QStringLiteral("AnnounceBulletins"));
    QVERIFY(announce);
    QVERIFY(announce->isCheckable());
    QVERIFY(!announce->isChecked());
    QVERIFY(ui.history->actions().contains(announce));
    QVERIFY(ui.trafficLog->actions().contains(announce));

    auto* pause = fixture.form().findChild<QAction*>(QStringLiteral("PauseTicker"));
    QVERIFY(pause);
    QVERIFY(pause->isCheckable());
    QVERIFY(!pause->isChecked());
    QVERIFY(ui.ticker->actions().contains(pause));
    QCOMPARE(ui.ticker->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The ticker moves by default, as designed.
    QTRY_VERIFY(ui.ticker->Moving());
    pause->trigger();
    QVERIFY(ui.ticker->Paused());
    QVERIFY(!Accessible(ui.ticker)->state().marqueed);
}

void WindowAccessibilityTest::tickerPausesFromTheKeyboard()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QTRY_VERIFY_WITH_TIMEOUT(ui.ticker->Snapshot().distance >= 20, 10000);
    // Wherever the focus is: a button, the port box, the log.
    for (QWidget* focus : std::initializer_list<QWidget*>{ui.startButton, ui.portEdit, ui.trafficLog}) {
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(ui.ticker->Paused(), focus->objectName().toUtf8());
        const int distance = ui.ticker->Snapshot().distance;
        QTest::qWait(100);
        QCOMPARE(ui.ticker->Snapshot().distance, distance);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!ui.ticker->Paused());
        // It goes on from where it stood.
        QTRY_VERIFY(ui.ticker->Snapshot().distance > distance);
        QVERIFY(ui.ticker->Snapshot().distance < distance + 200);
    }
    // The key typed nothing anywhere.
    QCOMPARE(ui.portEdit->text(), QString::number(fixture.port()));
    QVERIFY(!ui.trafficLog->toPlainText().contains(u'T'));
}

void WindowAccessibilityTest::tickerShortcutTakesNoOtherKey()
{
    WindowFixture fixture;
    auto* pause = fixture.form().findChild<QAction*>(QStringLiteral("PauseTicker"));
    const QKeySequence shortcut = pause->shortcut();
    QVERIFY(!shortcut.isEmpty());
    // Not a mnemonic of the window's captions.
    for (const QAbstractButton* button : fixture.form().findChildren<QAbstractButton*>())
        QVERIFY(QKeySequence::mnemonic(button->text()) != shortcut);
    // Not a key the platform binds to a standard action.
    for (int key = QKeySequence::HelpContents; key <= QKeySequence::Cancel; ++key) {
        const auto bindings = QKeySequence::keyBindings(QKeySequence::StandardKey(key));
        QVERIFY2(!bindings.contains(shortcut), qPrintable(QString::number(key)));
    }
}

QTEST_MAIN(WindowAccessibilityTest)
#include "tst_window_accessibility.moc"
