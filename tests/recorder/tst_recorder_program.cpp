// The real recorder, run as systemd runs it and by hand, fed by the real sender: a bad argument refused
// in one line; the signals that end it in order; systemd's socket taken over, by the real
// systemd-socket-activate and by the test holding it as systemd does; what it tells systemd; kill -9 and
// a restart on the same socket mid-feed, which lose nothing but what the killed recorder had read and not
// written, as much as the next one's note says at most; an unwritable folder survived; and the file by
// which a window learns who holds the port.

#include "recording/RecorderPresence.h"
#include "recording/RecordingNotes.h"
#include "tests/recorder/RecorderRun.h"
#include "tests/udp/UdpTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QStringList Lines(const QByteArray& text)
{
    return QString::fromLocal8Bit(text).split(u'\n', Qt::SkipEmptyParts);
}

bool HasLine(const QStringList& messages, const QString& line)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const QString& message) { return message.split(u'\n').contains(line); });
}

} // namespace

class RecorderProgramTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void answersWithoutListening_data();
    void answersWithoutListening();
    void signalEndsItInOrder_data();
    void signalEndsItInOrder();
    void tellsSystemdHowItGoes();
    void systemdSocketActivateHandsOverItsSocket();
    void killAndRestartOnTheSameSocketLoseOnlyWhatTheNoteBounds();
    void dropsWhileNoRecorderReadsAreNoted();
    void unwritableFolderIsSaidAndSurvived();
    void tooLongDatagramsAreNotKept();

private:
    QString Recordings() const { return state_->filePath(QStringLiteral("state/dravik-demo")); }
    QString StateHome() const { return state_->filePath(QStringLiteral("state")); }
    std::unique_ptr<RecorderRun> NewRun(const QString& name);
    /// Sends `count` generated datagrams to `port` at `rate` a second; the sender's summary.
    QByteArray Send(std::uint16_t port, int count, int rate, int size = 600);
    void StartFlood(QProcess& sender, std::uint16_t port, int count, int rate);

    std::unique_ptr<QTemporaryDir> state_;
};

void RecorderProgramTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<RecorderRun> RecorderProgramTest::NewRun(const QString& name)
{
    return std::make_unique<RecorderRun>(StateHome(), state_->filePath(name + ".stderr"));
}

void RecorderProgramTest::StartFlood(QProcess& sender, std::uint16_t port, int count, int rate)
{
    sender.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--generate"),
                  QStringLiteral("600"), QStringLiteral("--log-marker"), QStringLiteral("--bulletin-every"),
                  QStringLiteral("10"), QStringLiteral("--rate"), QString::number(rate),
                  QStringLiteral("--count"), QString::number(count)});
    QVERIFY(sender.waitForStarted());
}

QByteArray RecorderProgramTest::Send(std::uint16_t port, int count, int rate, int size)
{
    QProcess sender;
    sender.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
                 {QStringLiteral("--port"), QString::number(port), QStringLiteral("--generate"),
                  QString::number(size), QStringLiteral("--rate"), QString::number(rate),
                  QStringLiteral("--count"), QString::number(count)});
    if (!sender.waitForFinished(60000))
        return {};
    return sender.readAllStandardError();
}

void RecorderProgramTest::answersWithoutListening_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says"); // the whole of standard error for a refusal

    QTest::newRow("help") << QStringList{"--help"} << 0 << "--group <address[%interface]>";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "dravik-recorder 1.";
    QTest::newRow("bad port") << QStringList{"--port", "nowhere"} << 2
                              << "dravik-recorder: 'nowhere' is not a valid integer value (see "
                                 "dravik-recorder --help)\n";
    QTest::newRow("bad address") << QStringList{"--bind", "nowhere"} << 2
                                 << "dravik-recorder: 'nowhere' is no IPv4 or IPv6 address (see "
                                    "dravik-recorder --help)\n";
    QTest::newRow("bad cap")
        << QStringList{"--record-cap", "lots"} << 2
        << "dravik-recorder: 'lots' is no size of at least 1M (see dravik-recorder --help)\n";
    QTest::newRow("bad silence") << QStringList{"--silence", "-5"} << 2
                                 << "dravik-recorder: '-5' is no number of seconds (0 to 86400) (see "
                                    "dravik-recorder --help)\n";
    QTest::newRow("unknown option")
        << QStringList{"--listen"} << 2
        << "dravik-recorder: Unknown option 'listen' (see dravik-recorder --help)\n";
}

void RecorderProgramTest::answersWithoutListening()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, says);

    QProcess program;
    program.start(QStringLiteral(DRAVIK_RECORDER_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), code);
    if (code == 0) {
        QVERIFY(QString::fromLocal8Bit(program.readAllStandardOutput()).contains(says));
        QVERIFY(program.readAllStandardError().isEmpty());
    } else {
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), says);
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }
    QVERIFY(!QDir(Recordings()).exists());
}

void RecorderProgramTest::signalEndsItInOrder_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");

    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
}

void RecorderProgramTest::signalEndsItInOrder()
{
    QFETCH(int, signal);
    QFETCH(QString, name);

    // Started by hand: it binds the port itself, and says it is there while it runs.
    const std::uint16_t port = udptest::FreeUdpPort();
    NotifySocket notify(state_->filePath("notify"));
    const auto run = NewRun("recorder");
    QVERIFY(
        run->Start({{"--port", QString::number(port), "--bind", "127.0.0.1"}, -1, notify.Path(), {}, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(HasLine(notify.Messages(), "READY=1"), 30000);
    const std::vector<recording::RecorderInfo> live = recording::LiveRecorders(Recordings().toStdString());
    QCOMPARE(live.size(), std::size_t(1));
    QCOMPARE(live.front().pid, int(run->Pid()));
    QCOMPARE(live.front().port, port);
    QCOMPARE(live.front().bind, std::string("127.0.0.1"));

    QVERIFY(Send(port, 1000, 20000).contains("1000 datagrams sent"));
    QTRY_COMPARE_WITH_TIMEOUT(notify.Kept(), std::optional<std::uint64_t>(1000), 30000);
    QVERIFY(run->Signal(signal));
    QCOMPARE(run->Wait(30000), std::optional(0));

    const ReadBack read = ReadFolder(Recordings());
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join('\n')));
    QCOMPARE(read.datagrams, std::uint64_t(1000));
    QCOMPARE(read.numbers.size(), std::size_t(1000));
    QVERIFY(read.unclosed.isEmpty());
    QCOMPARE(read.notes.constLast(), QString::fromStdString(recording::EndNote(
                                         "dravik-recorder got " + name.toStdString(), 1000, 0)));
    QVERIFY(HasLine(notify.Messages(), "STOPPING=1"));
    QCOMPARE(Lines(run->Errors()).constLast(),
             "dravik-recorder: stopped (dravik-recorder got " + name + "): 1000 kept, 0 not kept");
    // Gone with it: no window takes it for a live recorder, and nothing is left behind.
    QVERIFY(recording::LiveRecorders(Recordings().toStdString()).empty());
    QVERIFY(QDir(Recordings()).entryList(QDir::Hidden | QDir::Files).filter(".recorder-").isEmpty());
}

void RecorderProgramTest::tellsSystemdHowItGoes()
{
    HeldSocket socket;
    NotifySocket notify(state_->filePath("notify"));
    const auto run = NewRun("recorder");
    // The watchdog wants a word every 0.6 s; a silence of 1 s is to be said.
    QVERIFY(run->Start({{"--silence", "1"}, socket.Descriptor(), notify.Path(), 600'000, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(!notify.Messages().isEmpty(), 30000);
    const QString first = notify.Messages().front();
    const QString listening = QStringLiteral("127.0.0.1:%1 (systemd's socket)").arg(socket.Port());
    QCOMPARE(first, "READY=1\nSTATUS=Recording " + listening +
                        ": 0 datagrams kept, 0 not kept, 0 dropped by the system");
    QTRY_VERIFY_WITH_TIMEOUT(notify.Messages().count("WATCHDOG=1") >= 3, 30000);
    // Nothing has come for a second: it says so.
    QTRY_VERIFY_WITH_TIMEOUT(notify.Status().contains("; no datagram for "), 30000);

    QVERIFY(Send(socket.Port(), 10, 1000).contains("10 datagrams sent"));
    QTRY_COMPARE_WITH_TIMEOUT(
        notify.Status(),
        "Recording " + listening + ": 10 datagrams kept, 0 not kept, 0 dropped by the system", 30000);
    QVERIFY(run->Signal(SIGTERM));
    QCOMPARE(run->Wait(30000), std::optional(0));
    QVERIFY(
        notify.Messages().constLast().startsWith("STOPPING=1\nSTATUS=Stopping: dravik-recorder got SIGTERM"));
    // A recorder on systemd's socket says so.
    QVERIFY2(run->Errors().contains("dravik-recorder: recording " + listening.toUtf8() + " into "),
             run->Errors().constData());
}

void RecorderProgramTest::systemdSocketActivateHandsOverItsSocket()
{
    const std::uint16_t port = udptest::FreeUdpPort();
    NotifySocket notify(state_->filePath("notify"));
    const auto run = NewRun("activate");
    QVERIFY(
        run->Start({{},
                    -1,
                    notify.Path(),
                    {},
                    // It passes on only the environment it is told to.
                    {SYSTEMD_SOCKET_ACTIVATE, "--datagram", "-l", QStringLiteral("127.0.0.1:%1").arg(port),
                     "-E", "XDG_STATE_HOME", "-E", "NOTIFY_SOCKET"}}));
    QTRY_VERIFY_WITH_TIMEOUT(run->Errors().contains("Listening on 127.0.0.1:"), 30000);
    // The first datagram starts the recorder, and waits for it in the socket.
    QVERIFY(Send(port, 200, 1000).contains("200 datagrams sent"));
    QTRY_COMPARE_WITH_TIMEOUT(notify.Kept(), std::optional<std::uint64_t>(200), 30000);
    QVERIFY(notify.Status().contains(QStringLiteral("127.0.0.1:%1 (systemd's socket)").arg(port)));
    QVERIFY(run->Signal(SIGTERM));
    QCOMPARE(run->Wait(30000), std::optional(0));
    const ReadBack read = ReadFolder(Recordings());
    QCOMPARE(read.datagrams, std::uint64_t(200));
    QVERIFY(read.unclosed.isEmpty());
}

void RecorderProgramTest::killAndRestartOnTheSameSocketLoseOnlyWhatTheNoteBounds()
{
    constexpr int kCount = 100000;
    HeldSocket socket;
    QProcess sender;
    std::vector<pid_t> killed;
    std::unique_ptr<RecorderRun> run;
    std::uint64_t keptBefore = 0;
    for (int round = 0; round < 3; ++round) {
        NotifySocket notify(state_->filePath(QStringLiteral("notify%1").arg(round)));
        run = NewRun(QStringLiteral("recorder%1").arg(round));
        QVERIFY(run->Start({{}, socket.Descriptor(), notify.Path(), {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(HasLine(notify.Messages(), "READY=1"), 30000);
        if (round == 0)
            StartFlood(sender, socket.Port(), kCount, 20000);
        if (round == 2)
            break;
        // Killed in the midst of the flood, with datagrams read and not yet written.
        QTRY_VERIFY_WITH_TIMEOUT(notify.Kept().value_or(0) >= 3000, 60000);
        killed.push_back(run->Pid());
        QVERIFY(run->Signal(SIGKILL));
        QCOMPARE(run->Wait(30000), std::optional(128 + SIGKILL));
        keptBefore += 3000;
    }
    // Waited for on the event loop, which reads what the recorder tells meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 120000);
    const QByteArray summary = sender.readAllStandardError();
    QVERIFY2(summary.contains(QByteArray::number(kCount) + " datagrams sent"), summary.constData());
    // The last recorder has read everything the socket held once nothing waits in it.
    QTRY_COMPARE_WITH_TIMEOUT(socket.QueuedBytes(), std::uint32_t(0), 60000);
    QVERIFY(run->Signal(SIGTERM));
    QCOMPARE(run->Wait(30000), std::optional(0));

    const ReadBack read = ReadFolder(Recordings());
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join('\n')));
    QCOMPARE(read.duplicates, std::uint64_t(0));
    // What the next recorder says each killed one may have lost.
    static const QRegularExpression lostNote(QStringLiteral(
        "^a recorder before this one \\(pid (\\d+), port (\\d+)\\) ended without closing: at most "
        "(\\d+) datagrams? it had read never reached its recording"));
    std::uint64_t bound = 0;
    QList<pid_t> named;
    for (const QString& note : read.notes) {
        if (const QRegularExpressionMatch match = lostNote.match(note); match.hasMatch()) {
            named << pid_t(match.captured(1).toInt());
            QCOMPARE(match.captured(2).toInt(), int(socket.Port()));
            bound += match.captured(3).toULongLong();
        }
    }
    QCOMPARE(named, QList<pid_t>(killed.begin(), killed.end()));
    const std::uint64_t drops = socket.Drops();
    const std::uint64_t missing = kCount - read.numbers.size();
    qInfo("sent %d, recorded %zu, dropped by the system %llu, missing %llu, at most %llu lost by the kills",
          kCount, read.numbers.size(), static_cast<unsigned long long>(drops),
          static_cast<unsigned long long>(missing), static_cast<unsigned long long>(bound));
    QVERIFY(read.numbers.size() > keptBefore);
    QVERIFY2(missing <= drops + bound, "more lost than the system's drops and the notes' bounds");

    // The killed recorders' files end without a closing note, named by the next one's first file.
    QCOMPARE(read.unclosed.size(), 2);
    for (const QString& file : read.unclosed) {
        QVERIFY2(
            std::any_of(read.notes.begin(), read.notes.end(),
                        [&](const QString& note) { return note.startsWith(file + " did not end in order"); }),
            qPrintable(file));
    }
    QVERIFY(read.notes.constLast().startsWith("closed: recording ended (dravik-recorder got SIGTERM)"));
}

void RecorderProgramTest::dropsWhileNoRecorderReadsAreNoted()
{
    // A small queue, which fills while no recorder reads it.
    HeldSocket socket(16 * 1024);
    for (int round = 0; round < 2; ++round) {
        NotifySocket notify(state_->filePath(QStringLiteral("notify%1").arg(round)));
        const auto run = NewRun(QStringLiteral("recorder%1").arg(round));
        QVERIFY(run->Start({{}, socket.Descriptor(), notify.Path(), {}, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(HasLine(notify.Messages(), "READY=1"), 30000);
        QVERIFY(Send(socket.Port(), 5, 1000).contains("5 datagrams sent"));
        // Read, all of it, once nothing waits; the end writes out what was read.
        QTRY_COMPARE_WITH_TIMEOUT(socket.QueuedBytes(), std::uint32_t(0), 30000);
        QVERIFY(run->Signal(SIGTERM));
        QCOMPARE(run->Wait(30000), std::optional(0));
        if (round == 0) {
            // Between the two, the system drops what the queue cannot hold.
            QVERIFY(Send(socket.Port(), 200, 0).contains("200 datagrams sent"));
            QVERIFY(socket.Drops() > 0);
        }
    }
    const ReadBack read = ReadFolder(Recordings());
    static const QRegularExpression dropped(QStringLiteral("^(\\d+) datagrams? dropped by the system here"));
    std::uint64_t noted = 0;
    for (const QString& note : read.notes) {
        if (const QRegularExpressionMatch match = dropped.match(note); match.hasMatch())
            noted += match.captured(1).toULongLong();
    }
    QCOMPARE(noted, std::uint64_t(socket.Drops()));
    QCOMPARE(read.datagrams + noted, std::uint64_t(210));
    // Both ended in order: neither is said to have lost anything.
    QVERIFY2(read.notes.filter("ended without closing").isEmpty(), qPrintable(read.notes.join('\n')));
    QVERIFY(read.unclosed.isEmpty());
}

void RecorderProgramTest::unwritableFolderIsSaidAndSurvived()
{
    // Where the recordings' folder should be there is a file: no folder can be made.
    QFile blocker(StateHome());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HeldSocket socket;
    NotifySocket notify(state_->filePath("notify"));
    const auto run = NewRun("recorder");
    QVERIFY(run->Start({{}, socket.Descriptor(), notify.Path(), {}, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(HasLine(notify.Messages(), "READY=1"), 30000);
    QVERIFY(Send(socket.Port(), 50, 1000).contains("50 datagrams sent"));
    QTRY_VERIFY_WITH_TIMEOUT(notify.Status().contains(": 0 datagrams kept, 50 not kept"), 30000);
    QVERIFY(run->Signal(SIGTERM));
    QCOMPARE(run->Wait(30000), std::optional(0));
    const QByteArray errors = run->Errors();
    QVERIFY2(errors.contains("cannot announce the recorder in "), errors.constData());
    QVERIFY2(errors.contains("dravik-recorder: Recording stopped: Not a directory"), errors.constData());
}

void RecorderProgramTest::tooLongDatagramsAreNotKept()
{
    HeldSocket socket;
    NotifySocket notify(state_->filePath("notify"));
    const auto run = NewRun("recorder");
    QVERIFY(run->Start({{}, socket.Descriptor(), notify.Path(), {}, {}}));
    QTRY_VERIFY_WITH_TIMEOUT(HasLine(notify.Messages(), "READY=1"), 30000);
    // The window's buffer holds 1024 bytes: one more is too long, as the window has it.
    QVERIFY(Send(socket.Port(), 3, 1000, 1024).contains("3 datagrams sent"));
    QVERIFY(Send(socket.Port(), 2, 1000, 1025).contains("2 datagrams sent"));
    QTRY_VERIFY_WITH_TIMEOUT(
        notify.Status().contains(": 3 datagrams kept, 0 not kept, 0 dropped by the system, 2 "
                                 "too long to keep"),
        30000);
    QVERIFY(run->Signal(SIGTERM));
    QCOMPARE(run->Wait(30000), std::optional(0));
    QCOMPARE(ReadFolder(Recordings()).datagrams, std::uint64_t(3));
}

QTEST_GUILESS_MAIN(RecorderProgramTest)
#include "tst_recorder_program.moc"
