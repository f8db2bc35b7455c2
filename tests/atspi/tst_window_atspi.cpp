// The window as a screen reader reads it over the desktop's accessibility bus: a client of AT-SPI
// (atspi_reader.py) finds the window by its title, reads the captioned controls' names and the log's and
// the history's text through the Text interface, and hears the new lines and the bulletin, while the
// window receives datagrams on its loopback port.

#include "tests/app/WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What Qt's accessibility says to the program's output while a reader reads it.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void KeepAccessibilityWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg &&
        (QLatin1String(context.category).startsWith(QLatin1String("qt.accessibility")) ||
         message.contains(QLatin1String("AtSpi")) || message.contains(QLatin1String("ccessible"))))
        warnings << message;
    previousHandler(type, context, message);
}

// Opens the context menu of `view`, walks it by key and closes it, as an operator does.
void WalkContextMenu(QWidget* view)
{
    QTimer::singleShot(300, view, [] {
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QTest::qWait(300);
        // Escape closes the menu as it goes down; it comes up where the focus is then. (Qt's AT-SPI bridge
        // holds each key until the registry has answered and, should the key's widget have gone meanwhile,
        // drops it without freeing it.)
        QTest::keyPress(QApplication::activePopupWidget(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QContextMenuEvent opened(QContextMenuEvent::Keyboard, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &opened);
    QTest::qWait(300);
}

QJsonObject Held(console::ConsoleView* view)
{
    return {{QStringLiteral("text"), view->toPlainText()},
            {QStringLiteral("caret"),
             QAccessible::queryAccessibleInterface(view)->textInterface()->cursorPosition()}};
}

} // namespace

class WindowAtspiTest : public QObject {
    Q_OBJECT

private slots:
    void readerReadsWhatTheWindowHolds();
};

void WindowAtspiTest::readerReadsWhatTheWindowHolds()
{
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's AT-SPI bridge did not come up", 10000);
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());
    fixture.form().findChild<QAction*>(QStringLiteral("AnnounceBulletins"))->trigger();

    // The reader answers only while this event loop runs: every wait here spins it.
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.start(QStringLiteral(DRAVIK_SYSTEM_PYTHON), {QStringLiteral(DRAVIK_ATSPI_READER)});
    QVERIFY2(reader.waitForStarted(10000), qPrintable(reader.errorString()));
    const bool ready = QTest::qWaitFor(
        [&reader] { return reader.canReadLine() || reader.state() == QProcess::NotRunning; }, 60000);
    QVERIFY2(ready && reader.readLine().trimmed() == "ready", reader.readAllStandardError().constData());

    QVERIFY(fixture.Deliver(LoggedDatagram("first line for the reader")));
    QVERIFY(fixture.Deliver(LoggedDatagram(std::string("second\tline, NUL \0 shown", 24))));
    QVERIFY(fixture.Deliver("/M80 <b>Storm</b> /Q04 warning"));
    QTest::qWait(3 * widgets::FramePacer::FrameMilliseconds);

    // Menus and Find while the reader follows the focus: twice the same menu, whose items it asks after.
    previousHandler = qInstallMessageHandler(&KeepAccessibilityWarnings);
    ui.trafficLog->setFocus();
    WalkContextMenu(ui.trafficLog);
    WalkContextMenu(ui.trafficLog);
    WalkContextMenu(ui.history);
    QTest::keyClick(ui.trafficLog, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("line"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(fixture.Deliver("/M80 second /Q04 news"));
    QTest::qWait(500);

    QJsonArray captions;
    const QAbstractButton* captioned[] = {ui.startButton, ui.stopButton, ui.pauseBox, ui.lfBox};
    for (const QAbstractButton* button : captioned)
        captions.append(QJsonArray{qobject_cast<const QCheckBox*>(button) ? QStringLiteral("check box")
                                                                          : QStringLiteral("push button"),
                                   QString(button->text()).remove(u'&')});
    const QString bulletin = QStringLiteral("KivoNews0: <b>Storm</b>+++warning");
    const QJsonObject expected{
        {QStringLiteral("title"), fixture.form().windowTitle()},
        {QStringLiteral("captions"), captions},
        {QStringLiteral("texts"), QJsonObject{{QStringLiteral("Traffic log"), Held(ui.trafficLog)},
                                              {QStringLiteral("Bulletin history"), Held(ui.history)}}},
        {QStringLiteral("inserted"),
         QJsonObject{{QStringLiteral("Traffic log"), QStringLiteral("second\tline")},
                     {QStringLiteral("Bulletin history"), bulletin}}},
        {QStringLiteral("announced"), bulletin},
    };
    reader.write(QJsonDocument(expected).toJson(QJsonDocument::Compact) + '\n');
    const bool finished =
        QTest::qWaitFor([&reader] { return reader.state() == QProcess::NotRunning; }, 120000);
    const QByteArray said = reader.readAllStandardError();
    QVERIFY2(finished, said.constData());
    QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0, said.constData());
    QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("ok"));
    qInstallMessageHandler(previousHandler);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

QTEST_MAIN(WindowAtspiTest)
#include "tst_window_atspi.moc"
