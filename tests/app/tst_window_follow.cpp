// Follow Recordings through the real window: what a real recorder writes into the folder takes the
// socket's road (the echo, the log with its options, the bulletins with the beep, the ticker, the history
// and watch words), with nothing bound and nothing recorded by the window; Start and Follow ending each
// other; rotation and a line written in pieces; the system's word alone waking it; the offer to follow a
// recorder that holds the port; the recording's notes and damaged lines in the log, its drops in the
// counters; the silence alert, listening and following, told to the status bar, the desktop and a screen
// reader.

#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "app/RecorderOffer.h"
#include "app/StatusSection.h"
#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/Recorder.h"
#include "recording/RecorderPresence.h"
#include "recording/RecordingNotes.h"
#include "tests/app/WindowFixture.h"
#include "tests/follow/HeldRecording.h"
#include "tests/recording/RecorderSupport.h"
#include "tests/recording/RecordingFiles.h"
#include "tests/support/UdpSocketTable.h"
#include "ticker/Ticker.h"
#include "watch/AlertCount.h"
#include "watch/WatchDesk.h"
#include "widgets/Announcer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr int kPatience = 10000;
const QString kPending = QStringLiteral("\u2014pending\u2014");

struct Notification {
    QString summary;
    QString body;
};

// The notification service as far as Notify goes, on the test's own session bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QList<Notification> received;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        received.append({summary, body});
        return uint(received.size());
    }
};

app::StatusSection* Section(app::MainWindow& form)
{
    return form.findChild<app::StatusSection*>(QStringLiteral("statusSection"));
}

widgets::Announcer* Reader(app::MainWindow& form)
{
    return form.findChild<widgets::Announcer*>(QStringLiteral("BulletinAnnouncer"));
}

// Runs `answer` on the next modal dialog once the call that opens it waits for it.
void WhenOpen(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* open = QApplication::activeModalWidget())
            answer(open);
    });
}

} // namespace

class WindowFollowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recordersDatagramsTakeTheSocketsRoad();
    void realRecorderOfferedAndFollowed();
    void logOptionsApplyAsToTheSocketsDatagrams();
    void markupInAFollowedBulletinShowsAsText();
    void startListenEndsFollowingAndFollowEndsListening();
    void rotationAndALineWrittenInPieces();
    void systemWordAloneShowsWhatIsAdded();
    void notesShowInTheLogAndDropsInTheCounters();
    void portHeldByARecorderIsOfferedToFollow_data();
    void portHeldByARecorderIsOfferedToFollow();
    void silenceIsAlertedAndItsEndNoted_data();
    void silenceIsAlertedAndItsEndNoted();
    void commandLineFollowsAndSetsTheAlertForThisRun();

private:
    QString Folder() const { return state_->filePath(QStringLiteral("dravik-demo")); }
    /// Ticks Follow Recordings and waits until the window says what it follows.
    bool Follow(WindowFixture& window);
    /// Runs `write` and waits until the echo box shows a datagram.
    bool Shown(WindowFixture& window, const std::function<bool()>& write);

    QProcess bus_;
    NotificationServer server_;
    std::unique_ptr<QTemporaryDir> state_;
};

void WindowFollowTest::initTestCase()
{
    // A session bus of the test's own, set before the first window connects to one, with a notification
    // service on it: nothing reaches a desktop the test may run on.
    static QTemporaryDir config;
    QFile file(config.filePath(QStringLiteral("session.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
               "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
               "receive_sender=\"*\"/><allow own=\"*\"/></policy>\n"
               "</busconfig>\n");
    file.close();
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--config-file=") + file.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    QVERIFY2(bus_.waitForStarted(), "dbus-daemon did not start");
    QTRY_VERIFY(bus_.canReadLine());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server_,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void WindowFollowTest::cleanupTestCase()
{
    QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus_.terminate();
    bus_.waitForFinished();
}

void WindowFollowTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid());
    qputenv("XDG_STATE_HOME", state_->path().toLocal8Bit());
    QVERIFY(QDir().mkpath(Folder()));
    server_.received.clear();
}

void WindowFollowTest::cleanup()
{
    state_.reset();
}

bool WindowFollowTest::Follow(WindowFixture& window)
{
    WindowAction(window.form(), "followRecordings")->trigger();
    // At first it follows "recordings", until the follower has looked at what there is.
    return QTest::qWaitFor(
        [&] {
            const QString following = Section(window.form())->Following();
            return !following.isEmpty() && following != QStringLiteral("Following recordings");
        },
        kPatience);
}

bool WindowFollowTest::Shown(WindowFixture& window, const std::function<bool()>& write)
{
    window.ui().echoEdit->setText(kPending);
    if (!write())
        return false;
    return QTest::qWaitFor([&] { return window.ui().echoEdit->text() != kPending; }, kPatience);
}

void WindowFollowTest::recordersDatagramsTakeTheSocketsRoad()
{
    WindowFixture window;
    window.form().findChild<watch::WatchDesk*>()->AddForThisRun({QStringLiteral("gold")});
    Notices notices;
    recording::RecorderSettings settings = Settings(Folder());
    settings.flushPeriod = 5ms;
    recording::Recorder recorder(settings, notices.Sink());
    const std::string sender = "192.0.2.7:40000";
    // In the file before following begins: not shown.
    recorder.Record(feed::NowUtcMicros(), sender, LoggedDatagram("before following"));
    recorder.Record(feed::NowUtcMicros(), sender, "/M80 before following");
    QTRY_VERIFY(QDir(Folder()).entryList(QDir::Files).size() == 1 &&
                QFileInfo(QDir(Folder()).filePath(QDir(Folder()).entryList(QDir::Files).front())).size() >
                    300);
    const QString file = QDir(Folder()).entryList(QDir::Files).front();
    QVERIFY(Follow(window));
    QCOMPARE(Section(window.form())->Following(), QStringLiteral("Following ") + file);

    auto record = [&](const std::string& datagram) {
        return Shown(window, [&] {
            recorder.Record(feed::NowUtcMicros(), sender, datagram);
            return true;
        });
    };
    QVERIFY(record("plain text"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("plain text"));
    QVERIFY(record(LoggedDatagram("for the log")));
    QVERIFY(record("/M80 Gold /Q04 rises"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("/M80 Gold /Q04 rises"));

    QCOMPARE(window.LogAfter(kReportLines), QStringLiteral("for the log\n"));
    QVERIFY2(window.ui().history->toPlainText().startsWith(QStringLiteral("KivoNews0: Gold")),
             qPrintable(window.ui().history->toPlainText()));
    QVERIFY(window.ui().ticker->Text().startsWith(QStringLiteral("KivoNews0: Gold")));
    QCOMPARE(window.beeps(), 1);
    QTRY_COMPARE(window.form().findChild<watch::AlertCount*>(QStringLiteral("alertCount"))->text(),
                 QStringLiteral("Alerts 1"));
    QTRY_COMPARE(Section(window.form())->Counters(), QStringLiteral("Received 3 | 3/s | Dropped 0"));

    // The recorder's file is the record: the window binds nothing and writes nothing of its own.
    QCOMPARE(window.form().Session().Listener().State(), udp::ListenerState::Closed);
    QVERIFY(!load::UdpSocketOnPort(window.port()).found);
    QCOMPARE(QDir(Folder()).entryList(QDir::Files), QStringList{file});
    // A window that does not listen: idle controls, the status line as it was.
    QVERIFY(window.ui().startButton->isEnabled());
    QVERIFY(!window.ui().stopButton->isEnabled());
    QVERIFY(window.ui().portEdit->isEnabled());
    QCOMPARE(window.form().StatusText(), QString());
}

void WindowFollowTest::realRecorderOfferedAndFollowed()
{
    WindowFixture window;
    // The real recorder on the window's port, recording into the window's folder, noting silences of 1 s.
    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_->path());
    recorder.setProcessEnvironment(environment);
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QStringLiteral(DRAVIK_RECORDER_PROGRAM),
                   {QStringLiteral("--port"), QString::number(window.port()), QStringLiteral("--silence"),
                    QStringLiteral("1")});
    QVERIFY(recorder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!recording::LiveRecorders(Folder().toStdString()).empty(), kPatience);

    // Start finds the port the recorder's, and the offer of it follows it.
    QTest::mouseClick(window.ui().startButton, Qt::LeftButton);
    QCOMPARE(window.form().StatusText(), QStringLiteral("Address already in use"));
    QMessageBox* offer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((offer = window.form().findChild<QMessageBox*>(QStringLiteral("followOffer"))) &&
                                 offer->isVisible(),
                             kPatience);
    QVERIFY2(offer->text().contains(QStringLiteral("process %1").arg(recorder.processId())),
             qPrintable(offer->text()));
    QTest::keyClick(offer, Qt::Key_Return);
    QTRY_VERIFY(window.form().Session().Following());

    // Datagrams sent to the port reach the window through the recorder's file.
    QVERIFY(window.Deliver(LoggedDatagram("through the recorder")));
    QVERIFY(window.Deliver("/M80 Recorded /Q04 and followed"));
    QCOMPARE(window.beeps(), 1);
    QVERIFY(window.ui().history->toPlainText().startsWith(QStringLiteral("KivoNews0: Recorded")));
    QVERIFY(Section(window.form())->Following().startsWith(QStringLiteral("Following ")));

    // A silence the recorder notes is shown where it falls; the window's own alert says when it has been.
    window.form().Session().SetSilenceAlert(1s);
    QTRY_VERIFY_WITH_TIMEOUT(!Section(window.form())->Silence().isEmpty(), kPatience);
    QVERIFY(window.Deliver(LoggedDatagram("after the silence")));
    QStringList logged = window.LogLines().mid(kReportLines);
    logged.removeAll(QString());
    // The recording begins with what the recorder listens on, the header aside.
    QCOMPARE(logged.size(), 4);
    QCOMPARE(logged[0], QStringLiteral("# listening on 0.0.0.0:%1").arg(window.port()));
    QCOMPARE(logged[1], QStringLiteral("through the recorder"));
    QVERIFY2(logged[2].startsWith(QStringLiteral("# silent from ")), qPrintable(logged[2]));
    QCOMPARE(logged[3], QStringLiteral("after the silence"));

    // The recorder ends in order: its closing note, and then no recording is being written.
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(kPatience));
    QCOMPARE(recorder.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Section(window.form())->Following(),
                              QStringLiteral("Following: no recording is being written"), kPatience);
    QVERIFY2(window.LogLines()
                 .mid(kReportLines)
                 .join(u'\n')
                 .contains(QStringLiteral("\n# closed: recording ended (")),
             qPrintable(window.LogAfter(kReportLines)));
    QCOMPARE(window.form().Session().Listener().State(), udp::ListenerState::Closed);
}

void WindowFollowTest::logOptionsApplyAsToTheSocketsDatagrams()
{
    WindowFixture window;
    HeldRecording writer(Folder(), feed::NowUtcMicros());
    QVERIFY(writer.WriteHeader());
    QVERIFY(Follow(window));
    const WindowControls& ui = window.ui();
    auto write = [&](const std::string& datagram) {
        return Shown(window,
                     [&] { return writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", datagram); });
    };
    const std::string pairs = LoggedDatagram("a\n\n\nb");
    QVERIFY(write(pairs));
    QTest::mouseClick(ui.lfBox, Qt::LeftButton);
    QVERIFY(write(pairs));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QVERIFY(write(LoggedDatagram("while paused")));
    QCOMPARE(ui.echoEdit->text().right(12), QStringLiteral("while paused"));
    QTest::mouseClick(ui.pauseBox, Qt::LeftButton);
    QVERIFY(write(LoggedDatagram("resumed")));
    QCOMPARE(window.LogAfter(kReportLines), QStringLiteral("a\n\nb\na\n\n\nb\nresumed\n"));
}

void WindowFollowTest::markupInAFollowedBulletinShowsAsText()
{
    WindowFixture window;
    HeldRecording writer(Folder(), feed::NowUtcMicros());
    QVERIFY(writer.WriteHeader());
    QVERIFY(Follow(window));
    QVERIFY(Shown(window, [&] {
        return writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1",
                                    "/M80 <b>bold</b> &amp; <img src=x>");
    }));
    const QString bulletin = QStringLiteral("KivoNews0: <b>bold</b> &amp; <img src=x>");
    QCOMPARE(window.ui().ticker->Text(), bulletin);
    QCOMPARE(window.ui().history->toPlainText(), bulletin + QStringLiteral("\n\n"));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("/M80 <b>bold</b> &amp; <img src=x>"));
}

void WindowFollowTest::startListenEndsFollowingAndFollowEndsListening()
{
    WindowFixture window;
    QAction* follow = WindowAction(window.form(), "followRecordings");
    QVERIFY(Follow(window));
    QVERIFY(follow->isChecked());

    // Start listens, and following ends: one feed at a time.
    QVERIFY(window.Start());
    QVERIFY(!follow->isChecked());
    QVERIFY(!window.form().Session().Following());
    QCOMPARE(Section(window.form())->Following(), QString());
    QVERIFY(window.form().StatusText().endsWith(QStringLiteral(" Listening on port: ") +
                                                QString::number(window.port())));
    QVERIFY(window.Deliver("through the socket"));

    // Follow while listening stops listening, as Stop Listen does; the window's recording says why.
    follow->trigger();
    QVERIFY(window.form().Session().Following());
    QCOMPARE(window.form().Session().Listener().State(), udp::ListenerState::Closed);
    QVERIFY(window.ui().startButton->isEnabled());
    QVERIFY(!window.ui().stopButton->isEnabled());
    QVERIFY(window.ui().portEdit->isEnabled());
    QCOMPARE(window.form().StatusText(), QString());
    QVERIFY(window.AwaitRecordingsClosed());
    const QStringList files = QDir(Folder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile recorded(QDir(Folder()).filePath(files.front()));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QVERIFY(recorded.readAll().endsWith(QByteArray::fromStdString(
        feed::NoteLine(recording::EndNote("Follow Recordings was chosen", 1, 0)) + '\n')));

    // Unticked, nothing is followed, and the window waits as it did at first.
    follow->trigger();
    QVERIFY(!window.form().Session().Following());
    QCOMPARE(Section(window.form())->Following(), QString());
}

void WindowFollowTest::rotationAndALineWrittenInPieces()
{
    WindowFixture window;
    QVERIFY(Follow(window));
    QCOMPARE(Section(window.form())->Following(), QStringLiteral("Following: no recording is being written"));
    {
        Notices notices;
        recording::RecorderSettings settings = Settings(Folder());
        settings.flushPeriod = 5ms;
        settings.fileBytes = 1000;
        recording::Recorder recorder(settings, notices.Sink());
        for (int i = 0; i < 20; ++i) {
            QVERIFY(Shown(window, [&] {
                recorder.Record(feed::NowUtcMicros(), "127.0.0.1:1",
                                LoggedDatagram("entry " + std::to_string(i)));
                return true;
            }));
        }
        recorder.Close("Stop Listen");
    }
    const QStringList files = QDir(Folder()).entryList(QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 3);
    QTRY_COMPARE(Section(window.form())->Following(),
                 QStringLiteral("Following: no recording is being written"));
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("entry %1").arg(i);
    QStringList logged = window.LogLines().mid(kReportLines);
    logged.removeAll(QString());
    const QString rotated =
        QStringLiteral("# ") + QString::fromStdString(recording::RotationNote(recording::FileEnd::SizeLimit));
    QCOMPARE(logged.count(rotated), files.size() - 1);
    logged.removeAll(rotated);
    QVERIFY(logged.back().startsWith(QStringLiteral("# closed: recording ended (Stop Listen); ")));
    logged.removeLast();
    QCOMPARE(logged, expected);

    // A writer that puts a line down in pieces: shown once, when its end comes, and no damage said.
    HeldRecording writer(Folder(), feed::NowUtcMicros());
    QVERIFY(writer.WriteHeader());
    QTRY_COMPARE(Section(window.form())->Following(),
                 QStringLiteral("Following ") + QString::fromStdString(writer.Name()));
    const std::string lines = feed::ArrivalLine({feed::NowUtcMicros(), "127.0.0.1:2"}) + '\n' +
                              feed::EncodeEscapes(LoggedDatagram("in pieces")) + '\n';
    const int before = window.LogLines().size();
    for (std::size_t at = 0; at + 1 < lines.size(); at += 17)
        QVERIFY(writer.Write(std::string_view(lines).substr(at, 17)));
    QVERIFY(Shown(window, [&] { return writer.Write(std::string_view(lines).substr(lines.size() - 1)); }));
    QCOMPARE(window.LogLines().mid(before - 1), (QStringList{"in pieces", ""}));
}

void WindowFollowTest::systemWordAloneShowsWhatIsAdded()
{
    // The window never looks of its own accord within the test: what is added shows because the system
    // told of it, the moment it was written, not at the next look.
    WindowFixture window;
    window.form().Session().SetFollowLookPeriod(std::chrono::hours(24));
    QVERIFY(Follow(window));
    HeldRecording writer(Folder(), feed::NowUtcMicros());
    QVERIFY(writer.WriteHeader());
    QVERIFY(Shown(window, [&] { return writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", "told"); }));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("told"));
    QVERIFY(Shown(window,
                  [&] { return writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", "and again"); }));
    QCOMPARE(window.ui().echoEdit->text(), QStringLiteral("and again"));
}

void WindowFollowTest::notesShowInTheLogAndDropsInTheCounters()
{
    WindowFixture window;
    HeldRecording writer(Folder(), feed::NowUtcMicros());
    QVERIFY(writer.WriteHeader());
    QVERIFY(Follow(window));
    const std::string drops = recording::SystemDropsNote(3, 41);
    const std::string notKept = recording::NotKeptNote(2, "No space left on device");
    // A damaged line, which no writer of recordings writes, is passed over and said.
    QVERIFY(Shown(window, [&] {
        return writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", LoggedDatagram("first")) &&
               writer.Write(feed::NoteLine(drops) + '\n' + feed::NoteLine(notKept) + '\n') &&
               writer.Write("an \\q escape that is none\n") &&
               writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", LoggedDatagram("second"));
    }));
    QCOMPARE(window.LogAfter(kReportLines),
             QStringLiteral("first\n# ") + QString::fromStdString(drops) + QStringLiteral("\n# ") +
                 QString::fromStdString(notKept) + QStringLiteral("\n# a damaged line of ") +
                 QString::fromStdString(writer.Name()) + QStringLiteral(" was passed over\nsecond\n"));
    QTRY_VERIFY_WITH_TIMEOUT(Section(window.form())->Counters().endsWith(QStringLiteral("| Dropped 3")),
                             kPatience);

    // Paused, the log does not grow, not even by the recording's notes.
    QTest::mouseClick(window.ui().pauseBox, Qt::LeftButton);
    QVERIFY(Shown(window, [&] {
        return writer.Write(feed::NoteLine(recording::SystemDropsNote(1, 42)) + '\n') &&
               writer.WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", "while paused");
    }));
    QVERIFY(!window.LogAfter(kReportLines).contains(QStringLiteral("42 so far")));
    QTRY_VERIFY_WITH_TIMEOUT(Section(window.form())->Counters().endsWith(QStringLiteral("| Dropped 4")),
                             kPatience);
}

void WindowFollowTest::portHeldByARecorderIsOfferedToFollow_data()
{
    QTest::addColumn<bool>("recorderHoldsIt");
    QTest::newRow("a recorder holds the port") << true;
    QTest::newRow("another program holds it") << false;
}

void WindowFollowTest::portHeldByARecorderIsOfferedToFollow()
{
    QFETCH(bool, recorderHoldsIt);

    WindowFixture window;
    udptest::PortHolder taken(window.port());
    QVERIFY(taken.Holds());
    auto* offers = window.form().findChild<app::RecorderOffer*>(QStringLiteral("recorderOffer"));
    QVERIFY(offers);
    // Asked on the offer's thread.
    std::atomic<int> asked{0};
    offers->SetLookup(
        [&asked, recorderHoldsIt](std::uint16_t port) -> std::optional<recording::RecorderInfo> {
            asked = port;
            if (!recorderHoldsIt)
                return std::nullopt;
            return recording::RecorderInfo{4242, port, "0.0.0.0", {}};
        });
    QSignalSpy answered(offers, &app::RecorderOffer::answered);
    QTest::mouseClick(window.ui().startButton, Qt::LeftButton);
    // The design's failure, as ever: the status line says it, the controls stay idle.
    QCOMPARE(window.form().StatusText(), QStringLiteral("Address already in use"));
    QVERIFY(!window.ui().stopButton->isEnabled());
    QVERIFY(answered.wait(kPatience));
    QCOMPARE(asked.load(), int(window.port()));
    QCOMPARE(answered.front().front().toBool(), recorderHoldsIt);
    auto* offer = window.form().findChild<QMessageBox*>(QStringLiteral("followOffer"));
    if (!recorderHoldsIt) {
        QVERIFY(!offer);
        return;
    }
    QVERIFY(offer);
    QTRY_VERIFY(offer->isVisible());
    QVERIFY2(offer->text().contains(QStringLiteral("process 4242")) &&
                 offer->text().contains(QStringLiteral("port %1 on every IPv4 address").arg(window.port())),
             qPrintable(offer->text()));
    QCOMPARE(offer->textFormat(), Qt::PlainText);
    // Enter takes the default: follow.
    QTest::keyClick(offer, Qt::Key_Return);
    QTRY_VERIFY(window.form().Session().Following());
    QVERIFY(WindowAction(window.form(), "followRecordings")->isChecked());
}

void WindowFollowTest::silenceIsAlertedAndItsEndNoted_data()
{
    QTest::addColumn<bool>("following");
    QTest::newRow("listening") << false;
    QTest::newRow("following") << true;
}

void WindowFollowTest::silenceIsAlertedAndItsEndNoted()
{
    QFETCH(bool, following);

    const QString conf = state_->filePath(QStringLiteral("silence.conf"));
    QSettings store(conf, QSettings::IniFormat);
    WindowFixture window;
    window.form().UseSettings(store);
    window.ui().portEdit->setText(QString::number(window.port()));
    // Off by default; set in the dialog and remembered.
    QCOMPARE(window.form().Session().Silence().AlertAfter(), 0s);
    WhenOpen([](QWidget* dialog) {
        dialog->findChild<QCheckBox*>(QStringLiteral("silenceOn"))->setChecked(true);
        dialog->findChild<QSpinBox*>(QStringLiteral("silenceSeconds"))->setValue(1);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    WindowAction(window.form(), "silenceAlert")->trigger();
    QCOMPARE(window.form().Session().Silence().AlertAfter(), 1s);
    QTRY_COMPARE(QSettings(conf, QSettings::IniFormat).value(QStringLiteral("alerts/silenceSeconds")).toInt(),
                 1);

    std::unique_ptr<HeldRecording> writer;
    std::function<bool(const std::string&)> send;
    QString where;
    if (following) {
        writer = std::make_unique<HeldRecording>(Folder(), feed::NowUtcMicros());
        QVERIFY(writer->WriteHeader());
        QVERIFY(Follow(window));
        send = [&](const std::string& datagram) {
            return Shown(
                window, [&] { return writer->WriteDatagram(feed::NowUtcMicros(), "127.0.0.1:1", datagram); });
        };
        where = QStringLiteral("following ") + QString::fromStdString(writer->Name());
    } else {
        QVERIFY(window.Start());
        send = [&](const std::string& datagram) { return window.Deliver(datagram); };
        where = QStringLiteral("listening on port %1").arg(window.port());
    }
    // Nothing yet: a feed that has not begun is silent too, once the alert's time is up.
    QVERIFY(send("<b>the feed's own text</b>"));
    QTRY_COMPARE_WITH_TIMEOUT(Section(window.form())->Silence(), QStringLiteral("No datagram for 1 s"),
                              kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(server_.received.size(), 1, kPatience);
    QCOMPARE(server_.received[0].summary, QStringLiteral("No datagrams"));
    QCOMPARE(server_.received[0].body, QStringLiteral("No datagram for 1 s while %1.").arg(where));
    QTRY_COMPARE(Reader(window.form())->Message(), QStringLiteral("No datagram for 1 s"));
    // It counts on while it lasts.
    QTRY_COMPARE_WITH_TIMEOUT(Section(window.form())->Silence(), QStringLiteral("No datagram for 2 s"),
                              kPatience);

    QVERIFY(send("back"));
    // No second alert to follow the return before the reader has said it.
    window.form().Session().SetSilenceAlert(1h);
    QCOMPARE(Section(window.form())->Silence(), QString());
    QVERIFY2(Section(window.form())->Notice().startsWith(QStringLiteral("Datagrams again after ")),
             qPrintable(Section(window.form())->Notice()));
    QTRY_COMPARE_WITH_TIMEOUT(server_.received.size(), 2, kPatience);
    QCOMPARE(server_.received[1].summary, QStringLiteral("Datagrams again"));
    QVERIFY(server_.received[1].body.startsWith(QStringLiteral("Datagrams again after ")));
    QVERIFY(server_.received[1].body.endsWith(QStringLiteral(" without one while %1.").arg(where)));
    QTRY_VERIFY_WITH_TIMEOUT(
        Reader(window.form())->Message().startsWith(QStringLiteral("Datagrams again after ")), kPatience);
    // Feed text is never part of an alert.
    for (const Notification& notification : server_.received)
        QVERIFY(!notification.body.contains(QStringLiteral("feed's own")));

    // Silent again, and the feed ends: the alert goes, without a word of a return.
    window.form().Session().SetSilenceAlert(1s);
    QTRY_COMPARE_WITH_TIMEOUT(Section(window.form())->Silence(), QStringLiteral("No datagram for 1 s"),
                              kPatience);
    if (following)
        WindowAction(window.form(), "followRecordings")->trigger();
    else
        QTest::mouseClick(window.ui().stopButton, Qt::LeftButton);
    QCOMPARE(Section(window.form())->Silence(), QString());
    QVERIFY(Section(window.form())->Notice().startsWith(QStringLiteral("Datagrams again after ")));
    if (following)
        return;
    // The window's own recording notes the silence before the datagram that ended it, and the one at its end.
    QVERIFY(window.AwaitRecordingsClosed());
    QStringList silences = RecordedNotes(ReadRecordings(Folder())).filter(QStringLiteral("silent from "));
    QCOMPARE(silences.size(), 2);
}

void WindowFollowTest::commandLineFollowsAndSetsTheAlertForThisRun()
{
    const QString conf = state_->filePath(QStringLiteral("launch.conf"));
    QSettings store(conf, QSettings::IniFormat);
    WindowFixture window;
    window.form().UseSettings(store);
    app::LaunchOptions options;
    options.follow = true;
    options.silence = 90s;
    window.form().Launch(options);
    QTRY_VERIFY(window.form().Session().Following());
    QVERIFY(WindowAction(window.form(), "followRecordings")->isChecked());
    QCOMPARE(window.form().Session().Silence().AlertAfter(), 90s);
    window.form().close();
    QCOMPARE(QSettings(conf, QSettings::IniFormat).value(QStringLiteral("alerts/silenceSeconds"), 0).toInt(),
             0);
}

QTEST_MAIN(WindowFollowTest)
#include "tst_window_follow.moc"
