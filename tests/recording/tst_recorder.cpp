// The recorder on a real folder: rotation by size and by day within the cap, a folder it cannot write,
// a disk that fills up and frees again, a disk too slow for the feed, the flush of a quiet feed, and
// recordings ended while their disk does not answer; the silences of the feed, and notes its owner gives.

#include "feed/FeedRecordLines.h"
#include "recording/ClosingRecorders.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"
#include "tests/recording/RecorderSupport.h"
#include "tests/recording/RecordingFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

QStringList Silences(const std::vector<RecordingFile>& files)
{
    return RecordedNotes(files).filter(QRegularExpression("^silent from "));
}

// The line before each datagram's arrival line in order, with the datagram it comes before.
QStringList NotesBeforeDatagrams(const std::vector<RecordingFile>& files)
{
    QStringList pairs;
    for (const RecordingFile& file : files) {
        for (std::size_t i = 1; i + 1 < file.lines.size(); ++i) {
            if (feed::KindOfFeedLine(file.lines[i]) == feed::FeedLineKind::Arrival &&
                file.lines[i - 1].starts_with("\\# silent from "))
                pairs << QString::fromStdString(file.lines[i - 1].substr(3) + " | " + file.lines[i + 1]);
        }
    }
    return pairs;
}

} // namespace

using namespace recording;

class RecorderTest : public QObject {
    Q_OBJECT

private slots:
    void rotatesAndKeepsWithinTheCap_data();
    void rotatesAndKeepsWithinTheCap();
    void unwritableFolderIsReportedOnceAndCounted();
    void fullDiskLosesNoLineAndStatesWhatItCouldNotKeep();
    void slowDiskNeverHoldsUpTheCaller();
    void quietFeedIsWrittenWithinASecond();
    void endedRecordingsAreWrittenOutOnTheirOwnThreads();
    void silenceIsNotedBeforeTheDatagramThatEndsIt_data();
    void silenceIsNotedBeforeTheDatagramThatEndsIt();
    void silenceFromTheStartAndToTheEndIsNoted();
    void openingNotesAreSaidEvenWithoutADatagram();
    void fileNotesBeginEveryFile();
};

void RecorderTest::rotatesAndKeepsWithinTheCap_data()
{
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<qint64>("spacing"); // microseconds between arrivals
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<int>("files"); // -1: at least two, however many
    QTest::addColumn<bool>("keepsAll");

    QTest::newRow("one file holds a short feed")
        << 10 << qint64(1000) << qint64(1 << 20) << qint64(1 << 20) << 1 << true;
    // No exact number of files is asked for here, since it depends on how long the header, arrival
    // and closing lines are.
    QTest::newRow("size rotates, the cap removes the oldest")
        << 400 << qint64(1000) << qint64(16000) << qint64(4000) << -1 << false;
    // The file size asked for, 1 MiB, is larger than the whole cap of 8000 bytes, so half the cap,
    // 4000 bytes, is the limit that must hold.
    QTest::newRow("file size is at most half the cap")
        << 400 << qint64(1000) << qint64(8000) << qint64(1 << 20) << -1 << false;
    // The spacing is four hours, so the arrivals lie 0, 4, 8 and 12 hours after kNoon. Only the
    // fourth reaches the next UTC day, which makes two files.
    QTest::newRow("a new UTC day begins a new file")
        << 4 << qint64(12 * 3600 * kSecond / 3) << qint64(1 << 20) << qint64(1 << 20) << 2 << true;
}

void RecorderTest::rotatesAndKeepsWithinTheCap()
{
    QFETCH(int, datagrams);
    QFETCH(qint64, spacing);
    QFETCH(qint64, cap);
    QFETCH(qint64, fileBytes);
    QFETCH(int, files);
    QFETCH(bool, keepsAll);

    QTemporaryDir folder;
    Notices notices;
    {
        RecorderSettings settings = Settings(folder.path());
        settings.capBytes = std::uint64_t(cap);
        settings.fileBytes = std::uint64_t(fileBytes);
        Recorder recorder(settings, notices.Sink());
        for (int i = 0; i < datagrams; ++i)
            recorder.Record(kNoon + i * spacing, "127.0.0.1:40000", Datagram(i));
    }
    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    if (files < 0)
        QVERIFY(recordings.size() >= 2);
    else
        QCOMPARE(int(recordings.size()), files);

    std::uint64_t total = 0;
    for (const RecordingFile& file : recordings) {
        total += file.size;
        QVERIFY(file.lines.front().starts_with("\\# dravik-demo recording"));
        // Every file ends in order: with the size limit or the day, and the last with the recording.
        QVERIFY2(IsClosingLine(file.lines.back()), file.lines.back().c_str());
        QVERIFY(file.size <= std::uint64_t(std::min(fileBytes, cap / 2)));
    }
    QVERIFY(total <= std::uint64_t(cap));

    // What is left is the newest part of the feed, whole and in order, each after its arrival line.
    const std::vector<std::string> kept = RecordedDatagrams(recordings);
    QVERIFY(!kept.empty());
    QCOMPARE(kept.back(), Datagram(datagrams - 1));
    const int first = datagrams - int(kept.size());
    QCOMPARE(first == 0, keepsAll);
    for (std::size_t i = 0; i < kept.size(); ++i)
        QCOMPARE(kept[i], Datagram(first + int(i)));
    const std::vector<std::string>& last = recordings.back().lines;
    const auto arrival = std::find_if(last.rbegin(), last.rend(), [](const std::string& line) {
        return feed::KindOfFeedLine(line) == feed::FeedLineKind::Arrival;
    });
    QVERIFY(arrival != last.rend());
    QCOMPARE(feed::ParseArrivalLine(*arrival),
             std::optional(feed::Arrival{kNoon + (datagrams - 1) * spacing, "127.0.0.1:40000"}));
    QVERIFY(notices.Texts().isEmpty());
}

void RecorderTest::unwritableFolderIsReportedOnceAndCounted()
{
    QTemporaryDir parent;
    // A plain file stands where the path needs a folder, so creating the folder below it fails
    // with "Not a directory". Unlike a folder without write permission, this fails for a
    // privileged user as well.
    QFile blocker(parent.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Notices notices;
    std::uint64_t notKept = 0;
    {
        Recorder recorder(Settings(parent.filePath("file/recordings")), notices.Sink());
        for (int i = 0; i < 50; ++i)
            recorder.Record(kNoon + i, "127.0.0.1:1", Datagram(i));
        // Record returns before the datagram has been dealt with, so the counters are polled until
        // they arrive at the expected value.
        QTRY_COMPARE(recorder.NotKept(), std::uint64_t(50));
        QCOMPARE(recorder.Kept(), std::uint64_t(0));
        notKept = recorder.NotKept();
    }
    QCOMPARE(notKept, std::uint64_t(50));
    const QStringList texts = notices.Texts();
    // Counted after the recorder is gone, so neither the 50 failures nor the closing may add a
    // second notice.
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.front().contains("Recording stopped: Not a directory"), qPrintable(texts.front()));
}

void RecorderTest::fullDiskLosesNoLineAndStatesWhatItCouldNotKeep()
{
    QTemporaryDir folder;
    Notices notices;
    // The test and the disk share this state, which lets the test switch the trouble on and off
    // while the recorder is running. Changes during that time are made under its mutex.
    auto trouble = std::make_shared<Trouble>();
    {
        Recorder recorder(Settings(folder.path()), notices.Sink(), std::make_unique<TroubledDisk>(trouble));
        for (int i = 0; i < 10; ++i)
            recorder.Record(kNoon + i, "[::1]:9", Datagram(i));
        // The first ten must be on disk before it fills up. Any still queued would fail with the
        // next twenty, and the count of 20 below would no longer be exact.
        QTRY_COMPARE(recorder.Kept(), std::uint64_t(10));

        {
            const std::lock_guard lock(trouble->mutex);
            trouble->full = true;
        }
        for (int i = 10; i < 30; ++i)
            recorder.Record(kNoon + i, "[::1]:9", Datagram(i));
        // All twenty must have failed before the disk is freed, or some of them could still be
        // written.
        QTRY_COMPARE(recorder.NotKept(), std::uint64_t(20));

        {
            const std::lock_guard lock(trouble->mutex);
            trouble->full = false;
        }
        for (int i = 30; i < 40; ++i)
            recorder.Record(kNoon + i, "[::1]:9", Datagram(i));
        QTRY_COMPARE(recorder.Kept(), std::uint64_t(20));
    }

    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    std::vector<std::string> expected;
    // Numbers 10 to 29 met the full disk and are gone for good: the recorder does not write them
    // later, and those on either side stay in order.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39})
        expected.push_back(Datagram(i));
    QCOMPARE(RecordedDatagrams(recordings), expected);

    // The recording says how many it lost, and why.
    QCOMPARE(StatedNotKept(recordings, QStringLiteral("No space left on device")), std::uint64_t(20));

    const QStringList texts = notices.Texts();
    // Twenty failures give one notice when recording stops and one when it resumes, not one for
    // each datagram.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].startsWith("Recording stopped: No space left on device"), qPrintable(texts[0]));
    QVERIFY2(texts[1].startsWith("Recording resumed"), qPrintable(texts[1]));
}

void RecorderTest::slowDiskNeverHoldsUpTheCaller()
{
    QTemporaryDir folder;
    Notices notices;
    auto trouble = std::make_shared<Trouble>();
    // Set before the recorder exists, so the disk is held from its very first write and no lock is
    // needed yet.
    trouble->held = true;
    std::uint64_t kept = 0;
    std::uint64_t notKept = 0;
    {
        RecorderSettings settings = Settings(folder.path());
        // The queue is kept far smaller than 2000 datagrams need, so it must overflow while the
        // disk is held.
        settings.queueBytes = 16 * 1024;
        Recorder recorder(settings, notices.Sink(), std::make_unique<TroubledDisk>(trouble));
        // The disk takes nothing meanwhile: were Record to wait for it, this loop would never end.
        for (int i = 0; i < 2000; ++i)
            recorder.Record(kNoon + i, "127.0.0.1:2", Datagram(i));
        {
            // The flag changes under the mutex and the notification follows. Without the lock a
            // waiting thread could test the flag, miss the notification and then sleep on.
            const std::lock_guard lock(trouble->mutex);
            trouble->held = false;
        }
        trouble->released.notify_all();
        // Each datagram is counted exactly once, as kept or as not kept, so the sum reaches 2000
        // however the two shares fall.
        QTRY_COMPARE(recorder.Kept() + recorder.NotKept(), std::uint64_t(2000));
        kept = recorder.Kept();
        notKept = recorder.NotKept();
    }
    QVERIFY(notKept > 0);
    QVERIFY(kept > 0);

    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    // The counters are checked against the files: as many datagrams as were counted kept can be
    // read back, and the notes account for all the others.
    QCOMPARE(RecordedDatagrams(recordings).size(), std::size_t(kept));
    QCOMPARE(StatedNotKept(recordings, QStringLiteral("the recording fell behind")), notKept);
    QCOMPARE(notices.Texts().size(), 1);
    QVERIFY(notices.Texts().front().startsWith("Recording fell behind the feed"));
}

void RecorderTest::quietFeedIsWrittenWithinASecond()
{
    QTemporaryDir folder;
    Notices notices;
    RecorderSettings settings = Settings(folder.path());
    settings.flushPeriod = std::chrono::milliseconds(1000);
    // This recorder stays alive while the folder is read. Nothing closes the file, so only the
    // periodic flush can bring the datagram to it.
    Recorder recorder(settings, notices.Sink());
    recorder.Record(kNoon, "127.0.0.1:3", "one quiet datagram");
    // The limit leaves one and a half seconds beyond the flush period for a slow machine. Every
    // poll reads the growing file through ReadRecordings, which ends the process on half a line,
    // so the recorder must flush whole lines only.
    QTRY_VERIFY_WITH_TIMEOUT(RecordedDatagrams(ReadRecordings(folder.path())) ==
                                 std::vector<std::string>{"one quiet datagram"},
                             2500);
}

void RecorderTest::endedRecordingsAreWrittenOutOnTheirOwnThreads()
{
    QTemporaryDir folder;
    Notices notices;
    auto stuck = std::make_shared<Trouble>();
    stuck->held = true;
    ClosingRecorders closing;
    auto first = std::make_unique<Recorder>(Settings(folder.path()), notices.Sink(),
                                            std::make_unique<TroubledDisk>(stuck));
    first->Record(kNoon, "127.0.0.1:4", Datagram(1));
    QTRY_COMPARE(stuck->Waiting(), 1);
    // Neither waits for a disk: the first's does not answer, the second begins and ends meanwhile.
    closing.Add(std::move(first), "Stop Listen");
    auto second = std::make_unique<Recorder>(Settings(folder.path()), notices.Sink());
    second->Record(kNoon + kSecond, "127.0.0.1:4", Datagram(2));
    closing.Add(std::move(second), "Stop Listen");
    QTRY_COMPARE(closing.Count(), std::size_t(1));
    QCOMPARE(stuck->Waiting(), 1);

    // A bound passes with the first still writing; once its disk answers, it closes whole.
    QVERIFY(!closing.AwaitAll(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    QCOMPARE(closing.Count(), std::size_t(1));
    stuck->Release();
    QVERIFY(closing.AwaitAll(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    QCOMPARE(closing.Count(), std::size_t(0));
    const std::vector<RecordingFile> files = ReadRecordings(folder.path());
    QCOMPARE(files.size(), std::size_t(2));
    QCOMPARE(RecordedDatagrams(files), (std::vector<std::string>{Datagram(1), Datagram(2)}));
    const QString closed = QString::fromStdString(EndNote("Stop Listen", 1, 0));
    QCOMPARE(RecordedNotes(files),
             (QStringList{QString::fromStdString(HeaderNote(files[0].name.toStdString())), closed,
                          QString::fromStdString(HeaderNote(files[1].name.toStdString())), closed}));
    QVERIFY(notices.Texts().isEmpty());
}

void RecorderTest::silenceIsNotedBeforeTheDatagramThatEndsIt_data()
{
    QTest::addColumn<int>("silenceSeconds");     // 0: off
    QTest::addColumn<QList<qint64>>("arrivals"); // seconds after noon
    QTest::addColumn<QStringList>("expected");   // "FROM-TO | datagram N": each note and what follows it

    const auto at = [](qint64 seconds) {
        return QString::fromStdString(feed::FormatUtcMicros(kNoon + seconds * kSecond));
    };
    const auto note = [&](qint64 from, qint64 to, const char* length, int datagram) {
        return QStringLiteral("silent from %1 to %2: no datagram for %3 s | %4")
            .arg(at(from), at(to), QString::fromLatin1(length), QString::fromStdString(Datagram(datagram)));
    };
    QTest::newRow("off, however long the gap") << 0 << QList<qint64>{0, 3600} << QStringList{};
    QTest::newRow("gaps shorter than the setting") << 10 << QList<qint64>{0, 5, 14} << QStringList{};
    QTest::newRow("a gap as long as the setting")
        << 10 << QList<qint64>{0, 10, 11} << QStringList{note(0, 10, "10.0", 1)};
    QTest::newRow("each long gap") << 10 << QList<qint64>{0, 1, 300, 301, 1000}
                                   << QStringList{note(1, 300, "299.0", 2), note(301, 1000, "699.0", 4)};
    // Across midnight the note goes in the new day's file, before its first datagram.
    QTest::newRow("a silence over midnight")
        << 60 << QList<qint64>{0, 13 * 3600} << QStringList{note(0, 13 * 3600, "46800.0", 1)};
    QTest::newRow("a clock set back ends no silence") << 10 << QList<qint64>{100, 0, 5} << QStringList{};
}

void RecorderTest::silenceIsNotedBeforeTheDatagramThatEndsIt()
{
    QFETCH(int, silenceSeconds);
    QFETCH(QList<qint64>, arrivals);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    Notices notices;
    {
        RecorderSettings settings = Settings(folder.path());
        settings.silenceAfter = std::chrono::seconds(silenceSeconds);
        Recorder recorder(settings, notices.Sink());
        for (int i = 0; i < arrivals.size(); ++i)
            recorder.Record(kNoon + arrivals[i] * kSecond, "127.0.0.1:5", Datagram(i));
    }
    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    QCOMPARE(NotesBeforeDatagrams(recordings), expected);
    QCOMPARE(RecordedDatagrams(recordings).size(), std::size_t(arrivals.size()));
    // The feed was long over when the recording ended: that silence is its last note but the closing one.
    QStringList silences = Silences(recordings);
    if (silenceSeconds == 0) {
        QVERIFY(silences.isEmpty());
        return;
    }
    QCOMPARE(silences.size(), expected.size() + 1);
    const QString last = QString::fromStdString(feed::FormatUtcMicros(kNoon + arrivals.back() * kSecond));
    QVERIFY2(silences.back().startsWith("silent from " + last + " to ") &&
                 silences.back().contains(", when the recording ended: no datagram for "),
             qPrintable(silences.back()));
    const std::vector<std::string>& lines = recordings.back().lines;
    QCOMPARE(QString::fromStdString(lines[lines.size() - 2].substr(3)), silences.back());
}

void RecorderTest::silenceFromTheStartAndToTheEndIsNoted()
{
    QTemporaryDir folder;
    Notices notices;
    const std::int64_t began = feed::NowUtcMicros();
    std::int64_t arrived = 0;
    {
        RecorderSettings settings = Settings(folder.path());
        settings.silenceAfter = std::chrono::milliseconds(50);
        Recorder recorder(settings, notices.Sink());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        arrived = feed::NowUtcMicros();
        recorder.Record(arrived, "127.0.0.1:6", Datagram(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const QStringList silences = Silences(ReadRecordings(folder.path()));
    QCOMPARE(silences.size(), 2);
    // From when the recording began, which the note names, to the first datagram.
    const QRegularExpression first("^silent from (\\S+) to (\\S+): no datagram for \\d+\\.\\d s$");
    const QRegularExpressionMatch match = first.match(silences[0]);
    QVERIFY2(match.hasMatch(), qPrintable(silences[0]));
    const std::optional<std::int64_t> from = feed::ParseUtcMicros(match.captured(1).toStdString());
    QVERIFY(from && *from >= began && *from < arrived);
    QCOMPARE(match.captured(2).toStdString(), feed::FormatUtcMicros(arrived));
    QVERIFY2(
        silences[1].startsWith(QString::fromStdString("silent from " + feed::FormatUtcMicros(arrived))) &&
            silences[1].contains(", when the recording ended"),
        qPrintable(silences[1]));
}

void RecorderTest::openingNotesAreSaidEvenWithoutADatagram()
{
    QTemporaryDir folder;
    Notices notices;
    for (const bool datagram : {true, false}) {
        RecorderSettings settings = Settings(folder.path());
        settings.openingNotes = {"first note", "second note"};
        Recorder recorder(settings, notices.Sink());
        if (datagram)
            recorder.Record(kNoon, "127.0.0.1:7", Datagram(1));
    }
    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    QCOMPARE(recordings.size(), std::size_t(2));
    for (const RecordingFile& file : recordings) {
        QVERIFY(file.lines.size() >= 4);
        QCOMPARE(file.lines[1], std::string("\\# first note"));
        QCOMPARE(file.lines[2], std::string("\\# second note"));
        QVERIFY(IsClosingLine(file.lines.back()));
    }
    QCOMPARE(RecordedDatagrams(recordings), std::vector<std::string>{Datagram(1)});
}

void RecorderTest::fileNotesBeginEveryFile()
{
    QTemporaryDir folder;
    Notices notices;
    {
        RecorderSettings settings = Settings(folder.path());
        settings.fileNotes = {ListeningNote("0.0.0.0:5555", {})};
        settings.openingNotes = {"once"};
        Recorder recorder(settings, notices.Sink());
        // Three UTC days: three files.
        for (int day = 0; day < 3; ++day)
            recorder.Record(kNoon + day * 24 * 3600 * kSecond, "127.0.0.1:7", Datagram(day));
    }
    const std::vector<RecordingFile> recordings = ReadRecordings(folder.path());
    QCOMPARE(recordings.size(), std::size_t(3));
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const std::vector<std::string>& lines = recordings[i].lines;
        QVERIFY(lines.size() >= 4);
        QVERIFY(lines[0].starts_with("\\# dravik-demo recording"));
        QCOMPARE(lines[1], std::string("\\# listening on 0.0.0.0:5555"));
        QCOMPARE(lines[2] == "\\# once", i == 0);
    }
}

QTEST_GUILESS_MAIN(RecorderTest)
#include "tst_recorder.moc"
