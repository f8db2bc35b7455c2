// The recorder where recordings used to lose datagrams without a word: every end states what could not be
// kept, a recording a crash left unfinished is named by the next one and left as it is, two windows share
// a folder and its cap without removing each other's open file, the system's drops are noted where the
// gap is, and what is written is synced while writing, not only at the end.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/Recorder.h"
#include "recording/RecordingFolder.h"
#include "recording/RecordingNotes.h"
#include "tests/recording/RecorderSupport.h"
#include "tests/recording/RecordingFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

using namespace recording;

namespace {

// The recorder may be using the disk on another thread while a test changes this, hence the lock.
void SetFull(Trouble& trouble, bool full)
{
    const std::lock_guard lock(trouble.mutex);
    trouble.full = full;
}

// Writes `text` to a file of `folder` as a recording left by an earlier run, last written at `modified`.
bool PlantRecording(const QString& folder, const std::string& name, const QByteArray& text,
                    std::int64_t modified)
{
    QFile file(QDir(folder).filePath(QString::fromStdString(name)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closed before the time is set, because bytes still in the buffer would be written on closing
    // and move the modification time to now.
    file.close();
    // utimes takes the access time and the modification time, each split into whole seconds and
    // left-over microseconds: 5'000'250 becomes 5 and 250. Negative times would give a negative
    // remainder, so `modified` must not lie before 1970.
    const timeval times[2] = {{modified / kSecond, suseconds_t(modified % kSecond)},
                              {modified / kSecond, suseconds_t(modified % kSecond)}};
    return ::utimes(file.fileName().toLocal8Bit().constData(), times) == 0;
}

// A file that cannot be opened reads as empty, so a caller that expects empty contents must check
// in some other way that the file exists.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This is a sample of one moment. Growth and removal between two calls go unseen, so a caller
// looking for a peak has to call it often.
std::uint64_t FolderBytes(const QString& folder)
{
    std::uint64_t bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += std::uint64_t(file.size());
    return bytes;
}

} // namespace

class RecordingFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void everyEndStatesWhatWasNotKept_data();
    void everyEndStatesWhatWasNotKept();
    void unfinishedRecordingIsNamedOnceAndLeftAsItIs_data();
    void unfinishedRecordingIsNamedOnceAndLeftAsItIs();
    void windowsSharingAFolderKeepEachOthersOpenFiles();
    void systemDropsAreNotedWhereTheGapIs();
    void syncsWhileWritingNotOnlyAtTheEnd();
};

void RecordingFaultsTest::everyEndStatesWhatWasNotKept_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("why");
    // A negative number stands for a loss whose size depends on timing: the test then asks only
    // that something was lost.
    QTest::addColumn<int>("lost");

    QTest::newRow("nothing lost") << "none"
                                  << "Stop Listen" << 0;
    // The file the failure closed cannot say it; the end opens one that does.
    QTest::newRow("disk full, freed before the end, no datagram since") << "full"
                                                                        << "the window was closed" << 20;
    QTest::newRow("the queue overflowed just before the end") << "slow"
                                                              << "Record Datagrams was switched off" << -1;
}

void RecordingFaultsTest::everyEndStatesWhatWasNotKept()
{
    QFETCH(QString, trouble);
    QFETCH(QString, why);
    QFETCH(int, lost);

    QTemporaryDir folder;
    Notices notices;
    auto disk = std::make_shared<Trouble>();
    RecorderSettings settings = Settings(folder.path());
    settings.queueBytes = 16 * 1024;
    std::uint64_t kept = 0;
    std::uint64_t notKept = 0;
    {
        Recorder recorder(settings, notices.Sink(), std::make_unique<TroubledDisk>(disk));
        for (int i = 0; i < 10; ++i)
            recorder.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
        QTRY_COMPARE(recorder.Kept(), std::uint64_t(10));
        if (trouble == "full") {
            SetFull(*disk, true);
            for (int i = 10; i < 30; ++i)
                recorder.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
            QTRY_COMPARE(recorder.NotKept(), std::uint64_t(lost));
            SetFull(*disk, false);
        } else if (trouble == "slow") {
            {
                const std::lock_guard lock(disk->mutex);
                disk->held = true;
            }
            for (int i = 10; i < 1000; ++i)
                recorder.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
            {
                const std::lock_guard lock(disk->mutex);
                disk->held = false;
            }
            disk->released.notify_all();
        }
        recorder.Close(why.toStdString());
        kept = recorder.Kept();
        notKept = recorder.NotKept();
    }
    if (lost >= 0)
        QCOMPARE(notKept, std::uint64_t(lost));
    else
        QVERIFY(notKept > 0);

    const std::vector<RecordingFile> files = ReadRecordings(folder.path());
    QVERIFY(!files.empty());
    QCOMPARE(StatedNotKept(files, QString()), notKept);
    QCOMPARE(RecordedDatagrams(files).size(), std::size_t(kept));
    QCOMPARE(files.back().lines.back(), feed::NoteLine(EndNote(why.toStdString(), kept, notKept)));
    if (trouble == "full") {
        // The file the failure cut short is named where the recording goes on.
        QCOMPARE(files.size(), std::size_t(2));
        QCOMPARE(files.back().lines[1],
                 feed::NoteLine(CutShortNote(files.front().name.toStdString(), "No space left on device")));
    }
}

void RecordingFaultsTest::unfinishedRecordingIsNamedOnceAndLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said"); // the end of the note, or empty for none

    const QByteArray head = feed::NoteLine(HeaderNote("x.feed")).c_str() + QByteArray("\n") +
                            feed::ArrivalLine({kNoon - 3600 * kSecond, "127.0.0.1:1"}).c_str() + "\n";
    QTest::newRow("torn") << head + "half a datag"
                          << "its last line is torn (cut off while being written; replays skip it)";
    QTest::newRow("whole lines, no closing note") << head + "whole\n"
                                                  << "its last line is whole";
    QTest::newRow("empty") << QByteArray() << "it is empty";
    QTest::newRow("ended in order") << head + "whole\n" +
                                           feed::NoteLine(EndNote("Stop Listen", 1, 0)).c_str() + "\n"
                                    << QString();
    QTest::newRow("rotated in order")
        << head + "whole\n" + feed::NoteLine(RotationNote(FileEnd::SizeLimit)).c_str() + "\n"
        << QString();
}

void RecordingFaultsTest::unfinishedRecordingIsNamedOnceAndLeftAsItIs()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, said);

    QTemporaryDir folder;
    const std::string name = RecordingFileName(kNoon - 3600 * kSecond);
    // Ten minutes after the time in the file's name and fifty minutes before the new recordings.
    // The two differ so that a note giving the wrong one would be noticed.
    const std::int64_t modified = kNoon - 3000 * kSecond;
    QVERIFY(PlantRecording(folder.path(), name, text, modified));

    // Two runs after it: the first names it, the second finds it named already.
    for (int run = 0; run < 2; ++run) {
        Notices notices;
        Recorder recorder(Settings(folder.path()), notices.Sink());
        recorder.Record(kNoon + run * kSecond, "127.0.0.1:1", Datagram(run));
        recorder.Close("Stop Listen");
    }
    // Never written into, and the only recording not ended in order.
    const QString planted = QDir(folder.path()).filePath(QString::fromStdString(name));
    QCOMPARE(ReadFile(planted), text);
    // Removed before the folder is read, because ReadRecordings ends the process on a torn file.
    // The check also proves that the file was still there, which comparing the contents cannot do
    // for the empty row.
    QVERIFY(QFile::remove(planted));
    const std::vector<RecordingFile> files = ReadRecordings(folder.path());
    QCOMPARE(files.size(), std::size_t(2));
    const QStringList first = RecordedNotes({files[0]});
    const QStringList second = RecordedNotes({files[1]});
    if (said.isEmpty()) {
        QCOMPARE(first.size(), 2); // the header and the closing note
    } else {
        // Note 0 is the header, so the unfinished recording is named directly after it. The
        // expected note is built from the planted bytes: empty or not, and torn if they lack a
        // final line feed.
        QCOMPARE(first[1], QString::fromStdString(
                               UnfinishedNote(name, modified, text.isEmpty(), !text.endsWith('\n'))));
        // The wording is checked against fixed text as well, since the comparison above takes both
        // sides from UnfinishedNote.
        QVERIFY2(first[1].endsWith(said), qPrintable(first[1]));
    }
    // Only the header and the closing note: the second run must not name the old recording again.
    QCOMPARE(second.size(), 2);
}

void RecordingFaultsTest::windowsSharingAFolderKeepEachOthersOpenFiles()
{
    QTemporaryDir folder;
    Notices notices;
    auto disk = std::make_shared<Trouble>();
    RecorderSettings settings = Settings(folder.path());
    // Small enough that both recorders have to rotate and remove files many times during the test.
    settings.capBytes = 48 * 1024;
    std::uint64_t peak = 0;
    {
        // Each recorder gets a disk of its own, but both disks report to the same Trouble. Its
        // lists therefore cover both windows, and a file that one opened and the other removed
        // shows up.
        Recorder first(settings, notices.Sink(), std::make_unique<TroubledDisk>(disk));
        first.Record(kNoon, "127.0.0.1:1", Datagram(0));
        // The first recorder must have its file open before the second starts, or the second would
        // have nothing to mistake for an unfinished recording.
        QTRY_COMPARE(first.Kept(), std::uint64_t(1));
        // The second finds the first's file open and without its closing note: not unfinished, in use.
        Recorder second(settings, notices.Sink(), std::make_unique<TroubledDisk>(disk));
        for (int i = 1; i < 3000; ++i) {
            first.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
            // The second window records negative numbers, so its datagrams can be told from the
            // first's in the shared folder.
            second.Record(kNoon + i, "127.0.0.2:2", Datagram(-i));
            // Every 50 datagrams the feed pauses, which lets both writers catch up and the folder
            // be measured at 59 moments of the run.
            if (i % 50 == 0) {
                QTest::qWait(5);
                peak = std::max(peak, FolderBytes(folder.path()));
            }
        }
        first.Close("Stop Listen");
        second.Close("Stop Listen");
    }
    peak = std::max(peak, FolderBytes(folder.path()));
    // Without many rotations there would have been little to remove, and the empty list in the
    // next check would prove nothing.
    QVERIFY(disk->created.size() > 10);
    QCOMPARE(disk->removedWhileOpen, std::vector<std::string>{});
    // The cap counts every file, each window's growing file at its full size.
    QVERIFY2(peak <= settings.capBytes, qPrintable(QString::number(peak)));

    const std::vector<std::string> kept = RecordedDatagrams(ReadRecordings(folder.path()));
    // The newest datagram of each window must survive, so neither may make room by giving up what
    // the other has just written.
    QVERIFY(std::find(kept.begin(), kept.end(), Datagram(2999)) != kept.end());
    QVERIFY(std::find(kept.begin(), kept.end(), Datagram(-2999)) != kept.end());
    for (const QString& note : RecordedNotes(ReadRecordings(folder.path())))
        QVERIFY2(!note.contains("did not end in order"), qPrintable(note));
    // No notice also means that neither queue overflowed and no disk error was met.
    QVERIFY(notices.Texts().isEmpty());
}

void RecordingFaultsTest::systemDropsAreNotedWhereTheGapIs()
{
    QTemporaryDir folder;
    Notices notices;
    {
        Recorder recorder(Settings(folder.path()), notices.Sink());
        // Before recording began the socket had dropped 3: not the recording's to note.
        const std::pair<std::uint64_t, const char*> reads[] = {
            {3, "a"}, {3, "b"}, {10, "c"}, {10, "d"}, {12, "e"}};
        recorder.NoteSystemDrops(3);
        int i = 0;
        for (const auto& [drops, datagram] : reads) {
            recorder.NoteSystemDrops(drops);
            recorder.Record(kNoon + i++, "127.0.0.1:1", datagram);
        }
        recorder.Close("Stop Listen");
    }
    QStringList seen;
    const std::vector<RecordingFile> files = ReadRecordings(folder.path());
    for (const std::string& line : files.front().lines) {
        if (feed::KindOfFeedLine(line) == feed::FeedLineKind::Datagram)
            seen << QString::fromStdString(line);
        else if (line.find("by the system") != std::string::npos)
            seen << QString::fromStdString(line.substr(3));
    }
    QCOMPARE(seen, (QStringList{"a", "b", QString::fromStdString(SystemDropsNote(7, 10)), "c", "d",
                                QString::fromStdString(SystemDropsNote(2, 12)), "e"}));
    QCOMPARE(SystemDropsNote(7, 10),
             std::string(
                 "7 datagrams dropped by the system here: the socket's receive queue was full (10 so far)"));
}

void RecordingFaultsTest::syncsWhileWritingNotOnlyAtTheEnd()
{
    QTemporaryDir folder;
    Notices notices;
    auto disk = std::make_shared<Trouble>();
    RecorderSettings settings = Settings(folder.path());
    settings.syncPeriod = std::chrono::milliseconds(100);
    Recorder recorder(settings, notices.Sink(), std::make_unique<TroubledDisk>(disk));
    // The feed lasts at least a second, about ten sync periods. Asking for only three syncs leaves
    // room for a slow machine.
    for (int i = 0; i < 100; ++i) {
        recorder.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
        QTest::qWait(10);
    }
    // Three further periods let the sync for the last datagrams happen, so the copy taken next is
    // complete.
    QTest::qWait(300);
    std::vector<std::chrono::steady_clock::time_point> syncs;
    {
        // The recorder is still running, so the list is copied under the lock and examined without
        // holding it up.
        const std::lock_guard lock(disk->mutex);
        syncs = disk->syncs;
    }
    QVERIFY2(syncs.size() >= 3, qPrintable(QString::number(syncs.size())));
    // Never more often than the period; and a quiet recording does not sync again and again.
    for (std::size_t i = 1; i < syncs.size(); ++i)
        QVERIFY(syncs[i] - syncs[i - 1] >= settings.syncPeriod);
    QTest::qWait(300);
    // Declared after the recorder, this lock is released before the recorder is destroyed, so the
    // closing can still use the disk.
    const std::lock_guard lock(disk->mutex);
    QCOMPARE(disk->syncs.size(), syncs.size());
}

QTEST_GUILESS_MAIN(RecordingFaultsTest)
#include "tst_recording_faults.moc"
