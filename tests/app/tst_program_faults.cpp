// The real program recording a real flood from the real sender, ended the ways a desk ends it: a signal
// (a logout, `kill`, Ctrl+C, a closed terminal) closes it in order with every datagram read recorded; kill -9
// leaves whole lines, or a torn last line that the sender's replay skips with a warning, and the next run
// names each file left unfinished without writing into it.

#include "feed/FeedReader.h"
#include "recording/RecordingNotes.h"
#include "tests/udp/UdpTestSupport.h"
#include "tools/sender/Generators.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fstream>

namespace {

// What the sender sends: numbered lines of 600 bytes, one in ten a bulletin, as the benchmarks send.
const sender::GenerateSettings kGenerated{600, true, 10};

struct ReadBack {
    std::uint64_t datagrams = 0;
    std::uint64_t systemDrops = 0;
    bool torn = false;
    QStringList notes;
    QStringList problems; ///< damaged lines, and a torn line anywhere but last
    bool inOrder = true;  ///< the generated datagrams, in order, but for the system's noted drops
};

// Reads a folder's recordings oldest first, as one recording goes on from file to file.
ReadBack ReadFolder(const QString& folder, QStringList names = {})
{
    if (names.isEmpty())
        names = QDir(folder).entryList(QDir::Files, QDir::Name);
    ReadBack read;
    std::uint64_t next = 0;
    static const QRegularExpression drops(QStringLiteral("^(\\d+) datagrams? dropped by the system"));
    for (const QString& name : names) {
        std::ifstream file(QDir(folder).filePath(name).toStdString(), std::ios::binary);
        feed::FeedReader reader(file);
        bool tornHere = false;
        while (const std::optional<feed::FeedRecord> record = reader.Next()) {
            if (tornHere)
                read.problems << name + ": a record after the torn line";
            switch (record->kind) {
            case feed::FeedRecord::Kind::Datagram:
                ++read.datagrams;
                read.inOrder = read.inOrder && record->bytes == sender::GeneratedDatagram(next++, kGenerated);
                break;
            case feed::FeedRecord::Kind::Note:
                read.notes << QString::fromStdString(record->bytes);
                if (const auto match = drops.match(read.notes.back()); match.hasMatch()) {
                    read.systemDrops += match.captured(1).toULongLong();
                    next += match.captured(1).toULongLong();
                }
                break;
            case feed::FeedRecord::Kind::Damaged:
                read.problems << name + ": " + QString::fromStdString(record->bytes);
                break;
            case feed::FeedRecord::Kind::Torn:
                tornHere = read.torn = true;
                break;
            }
        }
    }
    return read;
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

qint64 FolderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

} // namespace

class ProgramFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void signalClosesInOrderWithEveryDatagramRecorded_data();
    void signalClosesInOrderWithEveryDatagramRecorded();
    void killMidWriteLeavesWholeLinesOrATornLastLine();

private:
    /// Starts the program listening and recording on a free port, on no display.
    bool StartProgram(QProcess& program);
    /// Starts the sender flooding the program's port at `rate` a second (0: as fast as it can).
    void StartFlood(QProcess& sender, int rate);
    QString Recordings() const { return state_->filePath(QStringLiteral("dravik-demo")); }

    std::unique_ptr<QTemporaryDir> state_;
    std::uint16_t port_ = 0;
};

void ProgramFaultsTest::init()
{
    state_ = std::make_unique<QTemporaryDir>();
    port_ = udptest::FreeUdpPort();
}

bool ProgramFaultsTest::StartProgram(QProcess& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state_->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), state_->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DRAVIK_DEMO_PROGRAM),
                  {QStringLiteral("--port"), QString::number(port_), QStringLiteral("--listen")});
    // Listening once the port is taken.
    return program.waitForStarted() && QTest::qWaitFor([this] { return !udptest::PortIsFree(port_); }, 20000);
}

void ProgramFaultsTest::StartFlood(QProcess& sender, int rate)
{
    sender.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
                 {QStringLiteral("--port"), QString::number(port_), QStringLiteral("--generate"),
                  QStringLiteral("600"), QStringLiteral("--log-marker"), QStringLiteral("--bulletin-every"),
                  QStringLiteral("10"), QStringLiteral("--rate"), QString::number(rate),
                  QStringLiteral("--count"), QStringLiteral("100000000")});
    QVERIFY(sender.waitForStarted());
}

void ProgramFaultsTest::signalClosesInOrderWithEveryDatagramRecorded_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");

    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
}

void ProgramFaultsTest::signalClosesInOrderWithEveryDatagramRecorded()
{
    QFETCH(int, signal);
    QFETCH(QString, name);

    QProcess program;
    QVERIFY(StartProgram(program));
    QProcess sender;
    StartFlood(sender, 20000);
    // Well into the flood, with writes under way.
    QVERIFY(QTest::qWaitFor([this] { return FolderBytes(Recordings()) > 2'000'000; }, 30000));
    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(30000));
    sender.kill();
    sender.waitForFinished();

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains("dravik-demo: " + name.toLatin1() + ": closing the window"), errors.constData());

    // Every datagram the window read is there, in order, or noted as the system's drop; nothing else lost.
    const ReadBack read = ReadFolder(Recordings());
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join('\n')));
    QVERIFY(!read.torn);
    QVERIFY(read.inOrder);
    QVERIFY(read.datagrams > 1000);
    QCOMPARE(read.notes.constLast(),
             QString::fromStdString(recording::EndNote("the window was closed", read.datagrams, 0)));
}

void ProgramFaultsTest::killMidWriteLeavesWholeLinesOrATornLastLine()
{
    constexpr int kRounds = 5;
    int torn = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess program;
        QVERIFY(StartProgram(program));
        QProcess sender;
        StartFlood(sender, 0);
        // Killed at a different point of its writing each time.
        const qint64 before = FolderBytes(Recordings());
        QVERIFY(QTest::qWaitFor(
            [&] { return FolderBytes(Recordings()) > before + 3'000'000 + round * 777'777; }, 30000));
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        sender.kill();
        sender.waitForFinished();
    }

    // Each file the kills left: whole lines, but perhaps its last; and the real sender replays it.
    const QStringList killed = QDir(Recordings()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(killed.size(), kRounds);
    std::map<QString, QByteArray> digests;
    for (const QString& name : killed) {
        const QString path = QDir(Recordings()).filePath(name);
        digests[name] = Digest(path);
        const ReadBack read = ReadFolder(Recordings(), {name});
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join('\n')));
        torn += read.torn;

        // To a socket that takes what it can and reads nothing: nothing comes back to the sender.
        const std::uint16_t replayPort = udptest::FreeUdpPort();
        const udptest::PortHolder receiver(replayPort);
        QProcess replay;
        replay.start(QStringLiteral(DRAVIK_FEED_PROGRAM),
                     {QStringLiteral("--file"), path, QStringLiteral("--port"), QString::number(replayPort),
                      QStringLiteral("--rate"), QStringLiteral("0")});
        QVERIFY(replay.waitForFinished(120000));
        QCOMPARE(replay.exitCode(), 0);
        const QByteArray errors = replay.readAllStandardError();
        QCOMPARE(errors.contains(": the last line has no line end: cut off while being written; skipped"),
                 read.torn);
        QVERIFY2(errors.contains(QByteArray::number(quint64(read.datagrams)) + " datagrams sent"),
                 errors.constData());
    }
    qInfo("%d of %d killed recordings ended in a torn line", torn, kRounds);

    // One more run; each run names the file the run before it left unfinished, and writes into none.
    QProcess program;
    QVERIFY(StartProgram(program));
    QProcess sender;
    StartFlood(sender, 1000);
    QVERIFY(
        QTest::qWaitFor([&] { return QDir(Recordings()).entryList(QDir::Files).size() > kRounds; }, 30000));
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(30000));
    sender.kill();
    sender.waitForFinished();
    const QStringList names = QDir(Recordings()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), kRounds + 1);
    int tornNamed = 0;
    for (int i = 0; i < kRounds; ++i) {
        QCOMPARE(Digest(QDir(Recordings()).filePath(killed[i])), digests[killed[i]]);
        const QStringList notes = ReadFolder(Recordings(), {names[i + 1]}).notes;
        const auto named = std::find_if(notes.begin(), notes.end(), [&](const QString& note) {
            return note.startsWith(killed[i] + " did not end in order: last written at ");
        });
        QVERIFY2(named != notes.end(), qPrintable(names[i + 1] + " does not name " + killed[i]));
        tornNamed += named->endsWith("its last line is torn (cut off while being written; replays skip it)");
    }
    QCOMPARE(tornNamed, torn);
}

QTEST_GUILESS_MAIN(ProgramFaultsTest)
#include "tst_program_faults.moc"
