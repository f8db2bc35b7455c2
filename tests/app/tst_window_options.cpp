// The operator's controls beyond the design: the command line's choices, remembered settings, the
// listening address, the live counters, the About box and the port box's menu.

#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "platform/udp/UdpListener.h"
#include "tests/app/WindowFixture.h"
#include "widgets/SplitterHandle.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using app::LaunchOptions;

// Lets a LaunchOptions travel through a QTest data column as a QVariant. It has to stand at global
// scope, before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(LaunchOptions)

namespace {

// Finds the label by its object name at any depth. The result is null if no label has that name,
// and callers use it unchecked.
QLabel* Label(app::MainWindow& form, const char* name)
{
    return form.findChild<QLabel*>(QLatin1String(name));
}

// Runs `answer` on the next modal dialog or popup once the call that opens it waits for it.
void WhenOpen(std::function<void(QWidget*)> answer)
{
    // The zero timer fires in the next event loop to run, which is the one the dialog or popup
    // starts for itself. WhenOpen therefore has to be called before the line that opens it. The
    // answer is captured by copy, because WhenOpen has returned by then.
    QTimer::singleShot(0, [answer] {
        QWidget* open = QApplication::activeModalWidget();
        if (!open)
            open = QApplication::activePopupWidget();
        // If nothing is open the answer is dropped silently, and the test fails later on what the
        // answer should have collected or changed.
        if (open)
            answer(open);
    });
}

} // namespace

// Every test gets a fresh temporary directory from init(). Those about remembered settings put a
// QSettings file in it and hand that to the window with UseSettings, while the others leave the
// settings out and drive the window through Launch or its controls.
class WindowOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void launchOptionsTakeEffect_data();
    void launchOptionsTakeEffect();
    void listensOnIPv6Loopback();
    void badPortAtLaunchShowsTheErrorBox();
    void choicesAreRememberedButNotTheCommandLine();
    void settingsAreWrittenAfterAPauseAndAtTheEnd();
    void unreadableSettingsLeaveTheDesignWithANotice();
    void countersShowWhatCameAndWhatTheKernelDropped();
    void aboutBoxAndThePortBoxMenu();

private:
    // Held by pointer so that init() can replace it; QTemporaryDir removes its directory when it
    // is destroyed.
    std::unique_ptr<QTemporaryDir> home_;
};

// QTest calls this before each test function and again before each data row.
void WindowOptionsTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    // Has to be set before a window is built, so that whatever looks up the state directory finds
    // the temporary one and not the user's own.
    qputenv("XDG_STATE_HOME", home_->filePath(QStringLiteral("state")).toLocal8Bit());
}

void WindowOptionsTest::launchOptionsTakeEffect_data()
{
    QTest::addColumn<LaunchOptions>("options");
    QTest::addColumn<bool>("listens");
    QTest::addColumn<QString>("address"); // "": the host's own

    LaunchOptions typed;
    // The blank, the dollar sign and the capital B must all survive in the port box. The text
    // stands for hexadecimal 15B3, which is 5555.
    typed.port = QStringLiteral(" $15B3");
    QTest::newRow("port shown as typed, not started") << typed << false << QString();
    LaunchOptions started;
    started.listen = true;
    QTest::newRow("listen presses Start") << started << true << QString();
    LaunchOptions bound;
    bound.listen = true;
    bound.bind = QStringLiteral("127.0.0.1");
    QTest::newRow("bound to one address, shown in the status line") << bound << true << "127.0.0.1";
}

void WindowOptionsTest::launchOptionsTakeEffect()
{
    QFETCH(LaunchOptions, options);
    QFETCH(bool, listens);
    QFETCH(QString, address);
    WindowFixture window;
    const QString portText = options.port.value_or(QString::number(window.port()));
    options.port = portText;
    window.form().Launch(options);
    QCOMPARE(window.ui().portEdit->text(), portText);
    QTRY_COMPARE(window.ui().stopButton->isEnabled(), listens);
    if (!listens)
        return;
    const QString host = address.isEmpty() ? QString::fromStdString(window.faults().hostAddress) : address;
    QTRY_COMPARE(window.form().StatusText(), host + QStringLiteral(" Listening on port: ") + portText);
    QVERIFY(window.Deliver("heard"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("heard"));
}

void WindowOptionsTest::listensOnIPv6Loopback()
{
    WindowFixture window;
    LaunchOptions options;
    options.bind = QStringLiteral("::1");
    options.listen = true;
    window.form().Launch(options);
    QTRY_VERIFY(window.ui().stopButton->isEnabled());
    QCOMPARE(window.form().StatusText(), QStringLiteral("::1 Listening on port: %1").arg(window.port()));
    // The sender must be IPv6 as well: an IPv4 datagram cannot reach a socket bound to ::1.
    udptest::Sender sender(net::Family::IPv6);
    QVERIFY(sender.SendTo(udptest::Loopback(net::Family::IPv6), window.port(), "over IPv6"));
    QTRY_COMPARE(window.ui().echoEdit->text(), QStringLiteral("over IPv6"));
}

void WindowOptionsTest::badPortAtLaunchShowsTheErrorBox()
{
    WindowFixture window;
    LaunchOptions options;
    // The blank at the end is what makes this text invalid, and the box must quote it with the
    // blank.
    options.port = QStringLiteral("12 ");
    options.listen = true;
    window.form().Launch(options);
    QTRY_VERIFY(QApplication::activeModalWidget());
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("'12 ' is not a valid integer value."));
    box->close();
    QVERIFY(window.ui().startButton->isEnabled());
    QVERIFY(!window.ui().stopButton->isEnabled());
}

void WindowOptionsTest::choicesAreRememberedButNotTheCommandLine()
{
    const QString file = home_->filePath(QStringLiteral("config/dravik-demo.conf"));
    QRect geometry;
    int historyWidth = 0;
    {
        // The store is declared before the window so that it outlives it, since a window may still
        // write its settings while it is being destroyed. The block ends both before the second
        // run opens the same file.
        QSettings store(file, QSettings::IniFormat);
        WindowFixture window;
        window.form().UseSettings(store);
        // A first run is the design.
        QCOMPARE(window.ui().portEdit->text(), QStringLiteral("5555"));
        QVERIFY(!Label(window.form(), "notice")->isVisible());
        QVERIFY(!Label(window.form(), "counters")->isVisible());

        window.ui().portEdit->clear();
        // Typed with key events, as an operator would; setText would not emit textEdited.
        QTest::keyClicks(window.ui().portEdit, QStringLiteral("6000"));
        WindowAction(window.form(), "showTimes")->trigger();
        WindowAction(window.form(), "record")->trigger();
        WindowAction(window.form(), "AnnounceLogLines")->trigger();
        // Prepared before the trigger below, which does not return until the dialog has been
        // accepted.
        WhenOpen([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("bindAddress"))
                ->setText(QStringLiteral("127.0.0.1"));
            dialog->findChild<QPlainTextEdit*>(QStringLiteral("groups"))
                ->setPlainText(QStringLiteral("239.1.2.3\n"));
            // The dialog arrives as a plain QWidget, so its accept slot is called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        WindowAction(window.form(), "listenAddress")->trigger();
        // A splitter drag to the left widens the history.
        widgets::SplitterHandle* splitter = window.ui().splitter;
        const QPoint grip(splitter->width() / 2, splitter->height() / 2);
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip - QPoint(60, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip - QPoint(60, 0));
        // Taken before the window is resized, so the next run must bring back the width as
        // dragged, not one scaled with the window.
        historyWidth = window.ui().history->width();
        // Ticked only to show that the second run does not bring it back; recording was switched
        // on above for the same reason.
        window.ui().lfBox->setChecked(true);
        window.form().resize(700, 500);
        geometry = window.form().geometry();
        window.form().close();
    }
    {
        QSettings store(file, QSettings::IniFormat);
        // The group is only noted, not joined: a join outside a namespace of the test's own could reach
        // a real network.
        auto faults = std::make_shared<udptest::Faults>();
        faults->joinRecordsOnly = true;
        WindowFixture window(faults);
        window.form().UseSettings(store);
        QCOMPARE(window.ui().portEdit->text(), QStringLiteral("6000"));
        QVERIFY(WindowAction(window.form(), "showTimes")->isChecked());
        QVERIFY(window.ui().trafficLog->TimeGutter());
        QVERIFY(!WindowAction(window.form(), "record")->isChecked());
        QVERIFY(WindowAction(window.form(), "AnnounceLogLines")->isChecked());
        // This one was never triggered, so the two announcement choices must be stored apart from
        // each other.
        QVERIFY(!WindowAction(window.form(), "AnnounceBulletins")->isChecked());
        // Only the size is compared, as the platform may place the window elsewhere.
        QCOMPARE(window.form().geometry().size(), geometry.size());
        QCOMPARE(window.ui().history->width(), historyWidth);
        // LF and Pause always start unticked.
        QVERIFY(!window.ui().lfBox->isChecked());
        QVERIFY(!window.ui().pauseBox->isChecked());
        // The address and groups come back too, and apply at the next Start.
        QVERIFY(window.Start());
        QVERIFY(window.form().StatusText().startsWith(QStringLiteral("127.0.0.1 Listening on port: 6000")));
        // The groups text ended with a line break, which must not count as a second, empty group.
        QCOMPARE(faults->joinedGroups.size(), std::size_t(1));

        // This run's command line is not written back.
        LaunchOptions options;
        options.port = QStringLiteral("7000");
        window.form().Launch(options);
        window.form().close();
    }
    QSettings store(file, QSettings::IniFormat);
    // The port typed in the first run is still stored, although the second run closed with 7000
    // from its command line.
    QCOMPARE(store.value(QStringLiteral("listener/port")).toString(), QStringLiteral("6000"));
}

void WindowOptionsTest::settingsAreWrittenAfterAPauseAndAtTheEnd()
{
    const QString file = home_->filePath(QStringLiteral("config/written.conf"));
    // What is on disk, not what a QSettings of this process holds.
    auto written = [&file] {
        QFile on(file);
        // A missing file reads as empty, so the checks that nothing is written yet also hold
        // before the file exists.
        return on.open(QIODevice::ReadOnly) ? on.readAll() : QByteArray();
    };
    QSettings store(file, QSettings::IniFormat);
    // Held by pointer because the last step destroys a window at a chosen moment, without closing
    // it.
    auto window = std::make_unique<WindowFixture>();
    window->form().UseSettings(store);
    QLineEdit* port = window->ui().portEdit;
    port->clear();

    // Typed key by key with no event handled in between: not one write yet, but one after the pause.
    QTest::keyClicks(port, QStringLiteral("6001"));
    QVERIFY(!written().contains("port="));
    // The waiting macro runs the event loop, which the delayed write needs in order to happen.
    QTRY_VERIFY(written().contains("port=6001"));

    // Closing writes what waits at once.
    QTest::keyClicks(port, QStringLiteral("2"));
    window->form().close();
    QVERIFY(written().contains("port=60012"));

    // And so does going without a close.
    window = std::make_unique<WindowFixture>();
    window->form().UseSettings(store);
    // The new window has read 60012 back, so this key makes 600123. That is beyond the highest
    // port, 65535, and is stored all the same: the box's text is remembered as typed.
    QTest::keyClicks(window->ui().portEdit, QStringLiteral("3"));
    QVERIFY(!written().contains("port=600123"));
    window.reset();
    QVERIFY(written().contains("port=600123"));
}

void WindowOptionsTest::unreadableSettingsLeaveTheDesignWithANotice()
{
    const QString file = home_->filePath(QStringLiteral("broken.conf"));
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The section header lacks its closing bracket and the last two bytes are not valid UTF-8. The
    // port line between them looks usable, but 77 must not reach the port box.
    broken.write("[listener\nport=77\n\xff\xfe");
    broken.close();
    QSettings store(file, QSettings::IniFormat);
    WindowFixture window;
    window.form().UseSettings(store);
    QCOMPARE(window.ui().portEdit->text(), QStringLiteral("5555"));
    QLabel* notice = Label(window.form(), "notice");
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(QStringLiteral("could not be read")), qPrintable(notice->text()));
    // The status line keeps its own texts.
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowOptionsTest::countersShowWhatCameAndWhatTheKernelDropped()
{
    auto faults = std::make_shared<udptest::Faults>();
    // A queue that holds a few datagrams only.
    faults->receiveBufferBytes = 4096;
    WindowFixture window(faults);
    QVERIFY(window.Start());
    QLabel* counters = Label(window.form(), "counters");
    QVERIFY(counters->isVisible());

    // The window reads nothing while the test sends: the queue overflows.
    constexpr int kSent = 200;
    // 200 datagrams of 500 bytes make 100,000 bytes against the 4096 asked for, so most of them
    // cannot fit in the queue.
    for (int i = 0; i < kSent; ++i)
        QVERIFY(window.Send(std::string(500, 'd')));
    // A drop shows with the next datagram queued after the queue has room again.
    QTest::qWait(200);
    QVERIFY(window.Deliver("last"));
    // Comparing with the word in front keeps a count such as 10 from being taken for 0.
    QTRY_VERIFY_WITH_TIMEOUT(!counters->text().endsWith(QStringLiteral("Dropped 0")), 3000);
    // The rate depends on timing, so it is matched but not captured.
    const QRegularExpressionMatch figures =
        QRegularExpression(QStringLiteral("^Received ([\\d,]+) \\| [\\d,]+/s \\| Dropped ([\\d,]+)$"))
            .match(counters->text());
    QVERIFY2(figures.hasMatch(), qPrintable(counters->text()));
    // The thousands commas have to go first, because toInt() gives 0 for a text like "1,234".
    const int received = figures.captured(1).remove(u',').toInt();
    const int dropped = figures.captured(2).remove(u',').toInt();
    QVERIFY(dropped > 0);
    // Every datagram counts exactly once, either as received or as dropped; the extra one is
    // "last". With 12 received, for example, 189 must have been dropped.
    QCOMPARE(received + dropped, kSent + 1);
}

void WindowOptionsTest::aboutBoxAndThePortBoxMenu()
{
    WindowFixture window;
    QString about;
    // Capturing by reference works because the answer runs inside the key click below, while the
    // variable is still in scope.
    WhenOpen([&about](QWidget* box) {
        about = qobject_cast<QMessageBox*>(box)->text();
        box->close();
    });
    QTest::keyClick(&window.form(), Qt::Key_F1);
    QVERIFY2(about.startsWith(QStringLiteral("Dravik Demo ") + QApplication::applicationVersion()),
             qPrintable(about));

    QStringList entries;
    WhenOpen([&entries](QWidget* popup) {
        for (QAction* action : popup->actions())
            entries << action->text();
        // The menu has to be closed here, or the call that opened it would not return.
        popup->close();
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              window.ui().portEdit->mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the request at once, so the menu opens, is read and is closed again
    // before this line returns.
    QApplication::sendEvent(window.ui().portEdit, &request);
    // The ampersand marks the shortcut letter and is part of the action's text, so it has to be in
    // the comparison too.
    QVERIFY2(entries.contains(QStringLiteral("Listen &Address...")), qPrintable(entries.join(u'|')));
    QVERIFY(entries.contains(QStringLiteral("&About Dravik Demo")));
}

QTEST_MAIN(WindowOptionsTest)
#include "tst_window_options.moc"
