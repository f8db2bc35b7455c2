// Start and Stop, the port box, the status line and the start-up report of the real window.

#include "app/Application.h"
#include "app/FeedSession.h"
#include "platform/udp/UdpListener.h"
#include "tests/app/WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <netdb.h>

#include <cerrno>

using app::MainWindow;

namespace {

// The leading space belongs to the text: callers put the address straight in front of it, or
// compare only the end of the status line when the address does not matter.
QString ListeningText(const QString& portText)
{
    return QStringLiteral(" Listening on port: ") + portText;
}

// Checks all three controls, so a half-switched window is neither idle nor listening. It is not
// the opposite of IsListening: with an empty port box Start is disabled, and both return false.
bool IsIdle(MainWindow& form)
{
    const WindowControls ui(form);
    return ui.portEdit->isEnabled() && ui.startButton->isEnabled() && !ui.stopButton->isEnabled();
}

bool IsListening(MainWindow& form)
{
    const WindowControls ui(form);
    return !ui.portEdit->isEnabled() && !ui.startButton->isEnabled() && ui.stopButton->isEnabled();
}

// The error box the application shows for an escaped exception; closes it after reading it.
struct ShownBox {
    // The order of the fields matters, because TakeErrorBox fills them by position; swapping the
    // two strings would still compile.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool modal = false;
};

// Returns nothing in three cases: no modal widget is up, the one that is up is not a message box,
// or something modal is still there two seconds after OK. It does not wait for a box to appear, so
// a caller whose box comes later has to wait first.
std::optional<ShownBox> TakeErrorBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return std::nullopt;
    // Everything is copied before the click, since closing the box may delete it.
    ShownBox shown{box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
                   box->windowModality() == Qt::ApplicationModal};
    box->button(QMessageBox::Ok)->click();
    // Waits for no modal widget at all, not just for this box to go, so a second box behind the
    // first also makes the call fail.
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000))
        return std::nullopt;
    return shown;
}

} // namespace

// Each test that needs a window builds its own WindowFixture, so nothing carries over between
// tests or between the rows of a _data function. Where a call has to fail, the test keeps a shared
// pointer to the Faults it hands to the fixture, which lets it arm a fault before the window
// exists or in the middle of a run.
class WindowListenerTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheStartUpReport();
    void startsAndStopsWithTheControlsAndStatusLine();
    void portBoxEnablesStartOnlyWhenNotEmpty();
    void portHeldElsewhereShowsAddressInUse();
    void passesThePortTextAsTyped();
    void serviceNameWinsOverDigits();
    void refusesPortTextsThatAreNoInteger_data();
    void refusesPortTextsThatAreNoInteger();
    void showsSocketFailuresInTheStatusLine_data();
    void showsSocketFailuresInTheStatusLine();
    void failedStartupLeavesStartDoingNothing();
    void failedCloseStillReturnsToIdle();
    void stopDropsQueuedDatagrams();
    void exceptionInDatagramHandlingShowsTheBoxAndGoesOn();
};

void WindowListenerTest::writesTheStartUpReport()
{
    WindowFixture fixture;
    const udp::UdpListener& server = fixture.form().Session().Listener();
    const QStringList expected = {
        QStringLiteral("RichEdit1"),
        QStringLiteral("WinSocket Version: ") + QString::fromStdString(server.Startup().version),
        QStringLiteral("Description: ") + QString::fromStdString(server.Startup().description),
        QStringLiteral("SystemStatus: ") + QString::fromStdString(server.Startup().systemStatus),
        QString(),
        QStringLiteral("Local Host Name: ") + QString::fromStdString(fixture.faults().hostName),
        QStringLiteral("Local Host Address: ") + QString::fromStdString(fixture.faults().hostAddress),
        QString(),
        QString(),
    };
    // The values may come a moment after the lines, where the lookup's thread is slow to run.
    QTRY_COMPARE(fixture.LogLines(), expected);
    QVERIFY(!server.Startup().version.empty());
    QCOMPARE(fixture.form().StatusText(), QString());
}

void WindowListenerTest::startsAndStopsWithTheControlsAndStatusLine()
{
    WindowFixture fixture;
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    QVERIFY(IsIdle(form));
    QVERIFY(fixture.Start());
    QVERIFY(IsListening(form));
    const QString address = QString::fromStdString(fixture.faults().hostAddress);
    QTRY_COMPARE(form.StatusText(), address + ListeningText(QString::number(fixture.port())));
    QVERIFY(fixture.Deliver("hello"));
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("hello"));

    QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    QVERIFY(IsIdle(form));
    QCOMPARE(form.StatusText(), QString());
    QCOMPARE(form.Session().Listener().State(), udp::ListenerState::Closed);

    // The next Start takes the port box's text of that moment.
    const std::uint16_t other = udptest::FreeUdpPort();
    ui.portEdit->setText(QString::number(other));
    QVERIFY(fixture.Start());
    QTRY_COMPARE(form.StatusText(), address + ListeningText(QString::number(other)));
}

void WindowListenerTest::portBoxEnablesStartOnlyWhenNotEmpty()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    ui.portEdit->clear();
    QVERIFY(!ui.startButton->isEnabled());
    // One blank is enough: Start follows whether the box is empty, not whether its text is a port.
    // Such a text is refused only when Start is pressed.
    QTest::keyClick(ui.portEdit, Qt::Key_Space);
    QCOMPARE(ui.portEdit->text(), QStringLiteral(" "));
    QVERIFY(ui.startButton->isEnabled());
}

void WindowListenerTest::portHeldElsewhereShowsAddressInUse()
{
    WindowFixture fixture;
    // Takes the very port the fixture will ask for, and Holds() makes sure it really is occupied;
    // otherwise Start could succeed for a reason that has nothing to do with the window.
    udptest::PortHolder holder(fixture.port());
    QVERIFY(holder.Holds());
    QVERIFY(!fixture.Start());
    QCOMPARE(fixture.form().StatusText(), QStringLiteral("Address already in use"));
    QVERIFY(IsIdle(fixture.form()));
    QCOMPARE(fixture.form().Session().Listener().State(), udp::ListenerState::Closed);
}

void WindowListenerTest::passesThePortTextAsTyped()
{
    // The listener's own tests cover the port syntax; here a hexadecimal text must reach it unchanged
    // and show in the status line as typed, not as the number it names.
    WindowFixture fixture;
    // For port 5555 this gives "0x15b3".
    const QString text = QStringLiteral("0x") + QString::number(fixture.port(), 16);
    fixture.ui().portEdit->setText(text);
    QVERIFY(fixture.Start());
    QVERIFY(fixture.form().StatusText().endsWith(ListeningText(text)));
    // The status line only repeats the typed text; a datagram that arrives shows that the socket
    // is bound to the number meant.
    QVERIFY(fixture.Deliver("on the right port"));
    QCOMPARE(fixture.ui().echoEdit->text(), QStringLiteral("on the right port"));
}

void WindowListenerTest::serviceNameWinsOverDigits()
{
    auto faults = std::make_shared<udptest::Faults>();
    faults->bindRecordsOnly = true;
    // A service whose name consists of digits: if the text were read as a number first, the
    // recorded port would be 4242 instead of 53. Binding port 53 for real usually needs
    // privileges, so the recorded port is compared.
    faults->services["4242"] = 53;
    faults->services["feed"] = 5001;
    WindowFixture fixture(faults);
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();

    for (const auto& [text, port] : {std::pair{"4242", 53}, std::pair{"feed", 5001}}) {
        ui.portEdit->setText(QString::fromLatin1(text));
        QVERIFY(fixture.Start());
        QCOMPARE(faults->boundPorts.back(), port);
        QVERIFY(form.StatusText().endsWith(ListeningText(QString::fromLatin1(text))));
        // Stop has to come before the next round, because the port box and Start are disabled
        // while the window listens.
        QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    }
}

void WindowListenerTest::refusesPortTextsThatAreNoInteger_data()
{
    QTest::addColumn<QString>("text");
    // The port text as the box quotes it.
    QTest::addColumn<QString>("quoted");
    // Which texts are no integer is the listener's to test; these are about the box that says so.
    QTest::newRow("letters") << QStringLiteral("no port here") << QStringLiteral("no port here");
    // This text gets past the check that enables Start, so the refusal has to come from the
    // listener.
    QTest::newRow("blanks only, which enable Start") << QStringLiteral("   ") << QStringLiteral("   ");
    QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<b>x</b>");
    // The message goes on past the NUL, which shows as its control picture.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"12\0x", 4) << QStringLiteral("12\u2400x");
    // The explicit length keeps the NUL. Without it fromUtf16 would stop there: this row would
    // become an empty text, which disables Start, and the row above would become the valid port
    // "12".
    QTest::newRow("NUL first") << QString::fromUtf16(u"\0", 1) << QStringLiteral("\u2400");
}

void WindowListenerTest::refusesPortTextsThatAreNoInteger()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    WindowFixture fixture;
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    ui.portEdit->setText(text);
    QVERIFY(!fixture.Start());

    // Taken without waiting, so the box must already be up when Start returns.
    const std::optional<ShownBox> box = TakeErrorBox();
    QVERIFY(box);
    QCOMPARE(box->text, QStringLiteral("'%1' is not a valid integer value.").arg(quoted));
    QCOMPARE(box->title, app::Title());
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, 1);
    QVERIFY(box->modal);

    QVERIFY(IsIdle(form));
    QCOMPARE(form.StatusText(), QString());
    QCOMPARE(form.Session().Listener().State(), udp::ListenerState::Closed);
    // Everything goes on: a valid port afterwards listens.
    ui.portEdit->setText(QString::number(fixture.port()));
    QVERIFY(fixture.Start());
}

void WindowListenerTest::showsSocketFailuresInTheStatusLine_data()
{
    // The call travels as an int and is cast back to udptest::Call in the test.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("socket creation") << int(udptest::Call::OpenSocket) << EMFILE
                                     << QStringLiteral("Too many open files");
    // The texts are the application's own wording rather than the system's: for EBADF glibc would
    // say "Bad file descriptor".
    QTest::newRow("notification request")
        << int(udptest::Call::SetNonBlocking) << EBADF << QStringLiteral("Bad file number");
    QTest::newRow("broadcast option")
        << int(udptest::Call::EnableBroadcast) << ENOPROTOOPT << QStringLiteral("Protocol not available");
    QTest::newRow("bind not permitted")
        << int(udptest::Call::Bind) << EACCES << QStringLiteral("Permission denied");
    // EIO stands for an error with no text of its own, which must end in the general message and
    // not in an empty status line.
    QTest::newRow("unmapped error") << int(udptest::Call::Bind) << EIO
                                    << QStringLiteral("Not a Winsock error");
}

void WindowListenerTest::showsSocketFailuresInTheStatusLine()
{
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(QString, text);
    auto faults = std::make_shared<udptest::Faults>();
    // Arms a single failure. The second Start at the end of the test succeeds without anything
    // being disarmed.
    faults->Fail(udptest::Call(call), error);
    WindowFixture fixture(faults);
    QVERIFY(!fixture.Start());
    QCOMPARE(fixture.form().StatusText(), text);
    QVERIFY(IsIdle(fixture.form()));
    // Start can be pressed again.
    QVERIFY(fixture.Start());
}

void WindowListenerTest::failedStartupLeavesStartDoingNothing()
{
    auto faults = std::make_shared<udptest::Faults>();
    // Must be armed before the fixture is built, because startup runs while the window is being
    // made; the status line already shows the failure before Start is pressed.
    faults->Fail(udptest::Call::Startup, ENETDOWN);
    WindowFixture fixture(faults);
    MainWindow& form = fixture.form();
    QCOMPARE(form.StatusText(), QStringLiteral("Winsock not initialized"));
    const QStringList lines = fixture.LogLines();
    // Leaves out the first line, "RichEdit1", and takes the next seven: the labels stay in the
    // report with nothing after them.
    QCOMPARE(lines.mid(1, 7),
             (QStringList{QStringLiteral("WinSocket Version: "), QStringLiteral("Description: "),
                          QStringLiteral("SystemStatus: "), QString(), QStringLiteral("Local Host Name: "),
                          QStringLiteral("Local Host Address: "), QString()}));
    QVERIFY(!fixture.Start());
    QVERIFY(IsIdle(form));
    QCOMPARE(form.StatusText(), QStringLiteral("Winsock not initialized"));
    // Start is ignored quietly here, unlike a bad port text, which brings up a box.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void WindowListenerTest::failedCloseStillReturnsToIdle()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture fixture(faults);
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());
    // Armed only now, so that the Start above opens its socket normally.
    faults->Fail(udptest::Call::Close, EINTR);
    QTest::mouseClick(ui.stopButton, Qt::LeftButton);
    QVERIFY(IsIdle(form));
    QCOMPARE(form.StatusText(), QString());
    // Window and listener disagree from here on: the controls are idle, but the failed close
    // leaves the listener in its listening state.
    QCOMPARE(form.Session().Listener().State(), udp::ListenerState::Listening);

    // Start finds the listener still open: it does nothing to the socket and shows the box's text.
    ui.portEdit->setText(QStringLiteral("7"));
    QVERIFY(fixture.Start());
    QVERIFY(form.StatusText().endsWith(ListeningText(QStringLiteral("7"))));
    // Still the one socket from the first Start, although the status line now names port 7.
    QCOMPARE(faults->Count(udptest::Call::OpenSocket), 1);
}

void WindowListenerTest::stopDropsQueuedDatagrams()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());
    // Puts a known text in the echo box, so that any queued datagram that slips through would
    // replace it.
    QVERIFY(fixture.Deliver("before"));
    // Queued while no event is handled, then Stop runs before any notification is taken.
    for (int i = 0; i < 5; ++i)
        QVERIFY(fixture.Send("queued"));
    // click() runs the handler directly, without a turn of the event loop in which the waiting
    // datagrams could be read.
    ui.stopButton->click();
    QVERIFY(fixture.Start());
    // That nothing arrives can only be shown by giving it time to arrive.
    QTest::qWait(200);
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("before"));
}

void WindowListenerTest::exceptionInDatagramHandlingShowsTheBoxAndGoesOn()
{
    auto faults = std::make_shared<udptest::Faults>();
    WindowFixture fixture(faults);
    MainWindow& form = fixture.form();
    const WindowControls& ui = fixture.ui();
    QVERIFY(fixture.Start());

    // Three datagrams wait for one wakeup; the first read throws inside the window's handler.
    faults->Throw(udptest::Call::Receive);
    // The sends follow each other with no event handled in between, so all three are waiting when
    // the first read throws.
    for (const char* tail : {"one", "two", "three"})
        QVERIFY(fixture.Send(LoggedDatagram(tail)));
    QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));

    // The box does not block: while it is up, the datagram whose read failed is read again, the rest of
    // the wakeup is served, and later datagrams, after the listener's rests, are handled too.
    QTRY_COMPARE(fixture.LogAfter(kReportLines), QStringLiteral("one\ntwo\nthree\n"));
    // Its echo comes with the next frame; a later datagram's is told apart from it only after that.
    QTRY_VERIFY(ui.echoEdit->text().endsWith(QStringLiteral("three")));
    for (const char* later : {"later", "and later"}) {
        QTest::qWait(30);
        QVERIFY(fixture.Deliver(later));
        QCOMPARE(ui.echoEdit->text(), QString::fromLatin1(later));
    }
    // The armed throw has been used up, so the box comes from it and no later read will throw
    // again.
    QCOMPARE(faults->throws.count(udptest::Call::Receive), std::size_t(0));

    const std::optional<ShownBox> box = TakeErrorBox();
    QVERIFY(box);
    // The text is the exception's what(), as libstdc++ words it, with a full stop added.
    QCOMPARE(box->text, QStringLiteral("std::bad_alloc."));
    QCOMPARE(box->title, app::Title());
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, 1);
    QVERIFY(box->modal);
    // One throw gives one box: the datagrams handled while it was up did not bring up another
    // behind it.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QVERIFY(IsListening(form));
    QCOMPARE(form.Session().Listener().State(), udp::ListenerState::Listening);
    // The listening text is gone after the exception although the window still listens, so here an
    // empty status line does not mean idle.
    QCOMPARE(form.StatusText(), QString());
    QVERIFY(fixture.Deliver("after the box"));
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("after the box"));
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(WindowListenerTest)
#include "tst_window_listener.moc"
