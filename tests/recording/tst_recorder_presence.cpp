// The files by which recorders say they are there: found while their recorder lives, in another process
// too; passed over once it is gone, however it went; and the line they hold, read back as written.

#include "recording/RecorderPresence.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace recording;

Q_DECLARE_METATYPE(RecorderInfo)

namespace {

RecorderInfo Listening(std::uint16_t port, std::string bind, std::vector<std::string> groups = {})
{
    RecorderInfo info;
    info.port = port;
    info.bind = std::move(bind);
    info.groups = std::move(groups);
    return info;
}

// Holds a presence in a child process, which then waits to be killed; `child` stays -1 unless `prepare`
// held there.
void PresenceInChild(const std::string& path, const RecorderInfo& info,
                     const std::function<bool(RecorderPresence&)>& prepare, pid_t& child)
{
    child = -1;
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t forked = ::fork();
    QVERIFY(forked >= 0);
    if (forked == 0) {
        ::close(ready[0]);
        RecorderPresence presence(path, info);
        const char said = prepare(presence) ? 'y' : 'n';
        static_cast<void>(::write(ready[1], &said, 1));
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(said, 'y');
    child = forked;
}

RecorderInfo Ours(RecorderInfo info)
{
    info.pid = int(::getpid());
    return info;
}

QStringList HiddenFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class RecorderPresenceTest : public QObject {
    Q_OBJECT

private slots:
    void announcedWhileAliveAndGoneAfter();
    void makesAMissingFolder();
    void anotherProcessIsFoundUntilItIsKilled();
    void countsOutliveAKilledRecorder();
    void aRetiredRecorderLeavesItsCounts();
    void leftOverFilesArePassedOverAndRemoved();
    void lineReadsBackAsWritten_data();
    void lineReadsBackAsWritten();
    void otherLinesAreNoRecorders_data();
    void otherLinesAreNoRecorders();
};

void RecorderPresenceTest::announcedWhileAliveAndGoneAfter()
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    QVERIFY(LiveRecorders(path).empty());
    {
        const RecorderInfo info = Listening(5555, "0.0.0.0", {"239.1.2.3%lo", "239.1.2.4"});
        RecorderPresence presence(path, info);
        QCOMPARE(presence.Error(), 0);
        QCOMPARE(LiveRecorders(path), std::vector<RecorderInfo>{Ours(info)});
        // Hidden, and no recording: the search, the cap and the notes pass it over.
        QCOMPARE(HiddenFiles(folder.path()),
                 QStringList{QStringLiteral(".recorder-%1.lock").arg(::getpid())});
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
    QVERIFY(LiveRecorders(path).empty());
    QVERIFY(HiddenFiles(folder.path()).isEmpty());
}

void RecorderPresenceTest::makesAMissingFolder()
{
    QTemporaryDir parent;
    const std::string path = parent.filePath("state/dravik-demo").toStdString();
    RecorderPresence presence(path, Listening(6000, "::1"));
    QCOMPARE(presence.Error(), 0);
    QCOMPARE(LiveRecorders(path).size(), std::size_t(1));
}

void RecorderPresenceTest::anotherProcessIsFoundUntilItIsKilled()
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    pid_t child = -1;
    PresenceInChild(
        path, Listening(7000, "127.0.0.1"), [](RecorderPresence& presence) { return presence.Error() == 0; },
        child);
    QVERIFY(child > 0);

    std::vector<RecorderInfo> live = LiveRecorders(path);
    QCOMPARE(live.size(), std::size_t(1));
    QCOMPARE(live.front().pid, int(child));
    QCOMPARE(live.front().port, std::uint16_t(7000));

    // kill -9 leaves the file, but not its lock.
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(HiddenFiles(folder.path()).size(), qsizetype(1));
    QVERIFY(LiveRecorders(path).empty());
}

void RecorderPresenceTest::countsOutliveAKilledRecorder()
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    pid_t child = -1;
    PresenceInChild(
        path, Listening(7001, "0.0.0.0"),
        [](RecorderPresence& presence) {
            presence.StoreRead(120);
            presence.StoreSettled(100);
            presence.StoreSystemDrops(3);
            return presence.Counts() == RecorderCounts{120, 100, 3};
        },
        child);
    QVERIFY(child > 0);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);

    RecorderPresence next(path, Listening(7001, "0.0.0.0"));
    QCOMPARE(next.Error(), 0);
    QCOMPARE(next.Gone().size(), std::size_t(1));
    QCOMPARE(next.Gone().front().info.pid, int(child));
    QCOMPARE(next.Gone().front().info.port, std::uint16_t(7001));
    QCOMPARE(next.Gone().front().counts, (RecorderCounts{120, 100, 3}));
    // Its own begin at zero.
    QCOMPARE(next.Counts(), RecorderCounts{});
    // Once removed, it is gone for the recorder after too.
    QCOMPARE(HiddenFiles(folder.path()), QStringList{QStringLiteral(".recorder-%1.lock").arg(::getpid())});
}

void RecorderPresenceTest::aRetiredRecorderLeavesItsCounts()
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    {
        RecorderPresence presence(path, Listening(7003, "::"));
        presence.StoreRead(50);
        presence.StoreSettled(50);
        presence.StoreSystemDrops(9);
        presence.Retire();
        // Still live until it ends.
        QCOMPARE(LiveRecorders(path).size(), std::size_t(1));
    }
    QVERIFY(LiveRecorders(path).empty());
    RecorderPresence next(path, Listening(7003, "::"));
    QCOMPARE(next.Gone().size(), std::size_t(1));
    QCOMPARE(next.Gone().front().counts, (RecorderCounts{50, 50, 9, true}));
}

void RecorderPresenceTest::leftOverFilesArePassedOverAndRemoved()
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();
    // What a recorder killed at each step leaves: its file, and a draft not yet named.
    for (const char* name : {".recorder-999999.lock", ".recorder-999998.tmp"}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("dravik-recorder pid=999999 port=5555 bind=0.0.0.0 groups=\n");
    }
    QVERIFY(LiveRecorders(path).empty());

    RecorderPresence presence(path, Listening(5555, "0.0.0.0"));
    QCOMPARE(presence.Error(), 0);
    QCOMPARE(HiddenFiles(folder.path()), QStringList{QStringLiteral(".recorder-%1.lock").arg(::getpid())});
    QCOMPARE(LiveRecorders(path).size(), std::size_t(1));
}

void RecorderPresenceTest::lineReadsBackAsWritten_data()
{
    QTest::addColumn<RecorderInfo>("info");
    QTest::addColumn<QString>("line");

    RecorderInfo every = Listening(5555, "0.0.0.0");
    every.pid = 42;
    QTest::newRow("every address") << every << "dravik-recorder pid=42 port=5555 bind=0.0.0.0 groups=";
    RecorderInfo groups = Listening(6000, "::", {"ff15::1234%lo", "ff15::1"});
    groups.pid = 7;
    QTest::newRow("groups") << groups
                            << "dravik-recorder pid=7 port=6000 bind=:: groups=ff15::1234%lo,ff15::1";
}

void RecorderPresenceTest::lineReadsBackAsWritten()
{
    QFETCH(RecorderInfo, info);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(PresenceLine(info)), line);
    QCOMPARE(ParsePresenceLine(line.toStdString()), std::optional(info));
}

void RecorderPresenceTest::otherLinesAreNoRecorders_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("recorder");

    QTest::newRow("empty") << "" << false;
    QTest::newRow("another program") << "dravik-demo pid=1 port=5555 bind=0.0.0.0 groups=" << false;
    QTest::newRow("no port") << "dravik-recorder pid=1 bind=0.0.0.0 groups=" << false;
    QTest::newRow("port out of range") << "dravik-recorder pid=1 port=65536 bind=0.0.0.0" << false;
    QTest::newRow("pid not a number") << "dravik-recorder pid=x port=1 bind=0.0.0.0" << false;
    QTest::newRow("no bind") << "dravik-recorder pid=1 port=1 groups=" << false;
    QTest::newRow("a word without a value") << "dravik-recorder pid=1 port=1 bind=0.0.0.0 what" << false;
    QTest::newRow("a later version's key") << "dravik-recorder pid=1 port=1 bind=0.0.0.0 mode=x" << true;
    QTest::newRow("doubled blanks") << "dravik-recorder  pid=1 port=1  bind=0.0.0.0 " << true;
}

void RecorderPresenceTest::otherLinesAreNoRecorders()
{
    QFETCH(QString, line);
    QFETCH(bool, recorder);
    QCOMPARE(ParsePresenceLine(line.toStdString()).has_value(), recorder);
}

QTEST_GUILESS_MAIN(RecorderPresenceTest)
#include "tst_recorder_presence.moc"
