// The follower on a real folder, told by the real inotify: the newest recording being written followed
// from its end; a writer that starts later read whole; rotation by size and by day through the real
// recorder; a writer gone without its closing note; a newer writer taking over; finished recordings left
// alone; a taker that falls behind; a folder that is missing at first.

#include "follow/Follower.h"
#include "platform/inotify/InotifyWatch.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"
#include "tests/follow/HeldRecording.h"
#include "tests/recording/RecorderSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using follow::FollowedRecord;
using Kind = follow::FollowedRecord::Kind;

namespace {

constexpr int kPatience = 10000;

// A follower of `folder` and what it has handed out so far.
class Followed {
public:
    explicit Followed(const QString& folder, std::chrono::milliseconds lookPeriod = 1000ms,
                      std::size_t readyBytes = std::size_t(8) << 20, std::size_t takeAtMost = 100000)
        : follower_(
              Settings(folder, lookPeriod, readyBytes), [this] { ++wakes_; }, inotify::MakeFolderWatch()),
          takeAtMost_(takeAtMost)
    {
    }

    /// Waits until `done` holds for what was handed out.
    template <typename Done> bool WaitFor(Done done)
    {
        return QTest::qWaitFor(
            [&] {
                follower_.Take(records, takeAtMost_);
                return done();
            },
            kPatience);
    }
    bool WaitForDatagrams(std::size_t count)
    {
        return WaitFor([&] { return std::size_t(Of(Kind::Datagram).size()) >= count; });
    }
    bool WaitForKind(Kind kind)
    {
        return WaitFor([&] { return !Of(kind).empty(); });
    }

    /// The texts of the records of `kind`, in order: the bytes, or the file for File records.
    QStringList Of(Kind kind) const
    {
        QStringList texts;
        for (const FollowedRecord& record : records)
            if (record.kind == kind)
                texts << QString::fromStdString(kind == Kind::File ? record.file : record.bytes);
        return texts;
    }
    /// The kinds in order, with consecutive repeats as one.
    QList<Kind> Sequence() const
    {
        QList<Kind> kinds;
        for (const FollowedRecord& record : records)
            if (kinds.isEmpty() || kinds.back() != record.kind)
                kinds << record.kind;
        return kinds;
    }

    std::vector<FollowedRecord> records;

private:
    static follow::FollowerSettings Settings(const QString& folder, std::chrono::milliseconds lookPeriod,
                                             std::size_t readyBytes)
    {
        follow::FollowerSettings settings;
        settings.folder = folder.toStdString();
        settings.lookPeriod = lookPeriod;
        settings.readyBytes = readyBytes;
        return settings;
    }

    std::atomic<int> wakes_{0};
    follow::Follower follower_;
    std::size_t takeAtMost_;
};

QStringList Numbered(int from, int to)
{
    QStringList texts;
    for (int i = from; i < to; ++i)
        texts << QString::fromStdString(Datagram(i));
    return texts;
}

} // namespace

class FollowerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void newestRecordingBeingWrittenIsFollowedFromItsEnd();
    void writerThatStartsLaterIsReadWhole();
    void rotationGoesOnInTheNextFile_data();
    void rotationGoesOnInTheNextFile();
    void writerGoneWithoutItsClosingNoteIsLeft();
    void newerWriterTakesOver();
    void finishedRecordingsAreNotFollowed();
    void takerThatFallsBehindMissesNothing();
    void systemWordAloneWakesTheFollower();
    void missingFolderIsMade();

private:
    QString Folder() const { return folder_->path(); }

    std::unique_ptr<QTemporaryDir> folder_;
};

void FollowerTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void FollowerTest::newestRecordingBeingWrittenIsFollowedFromItsEnd()
{
    // An older recording that is finished, and the newest, still written, with what it held before.
    {
        HeldRecording finished(Folder(), kNoon);
        QVERIFY(finished.WriteHeader());
        QVERIFY(finished.WriteDatagram(kNoon, "127.0.0.1:1", "finished"));
    }
    HeldRecording writer(Folder(), kNoon + kSecond);
    QVERIFY(writer.WriteHeader());
    QVERIFY(writer.WriteDatagram(kNoon + kSecond, "127.0.0.1:2", "already there"));

    Followed followed(Folder());
    QVERIFY(followed.WaitForKind(Kind::File));
    QCOMPARE(followed.Of(Kind::File), QStringList{QString::fromStdString(writer.Name())});
    QVERIFY(writer.WriteDatagram(kNoon + 2 * kSecond, "[::1]:40000", "new \\ one\n"));
    QVERIFY(writer.WriteDatagram(kNoon + 3 * kSecond, "127.0.0.1:3", "new two"));
    QVERIFY(followed.WaitForDatagrams(2));
    QCOMPARE(followed.Of(Kind::Datagram), (QStringList{"new \\ one\n", "new two"}));
    const FollowedRecord& first = followed.records[1];
    QVERIFY(first.arrival);
    QCOMPARE(first.arrival->utcMicros, kNoon + 2 * kSecond);
    QCOMPARE(first.arrival->sender, std::string("[::1]:40000"));
    QVERIFY(followed.Of(Kind::Note).isEmpty());
}

void FollowerTest::writerThatStartsLaterIsReadWhole()
{
    Followed followed(Folder());
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    Notices notices;
    recording::Recorder recorder(Settings(Folder()), notices.Sink());
    for (int i = 0; i < 3; ++i)
        recorder.Record(kNoon + i, "127.0.0.1:40000", Datagram(i));
    QVERIFY(followed.WaitForDatagrams(3));
    QCOMPARE(followed.Of(Kind::Datagram), Numbered(0, 3));
    // The header is the file's, which the File record names: no note of it.
    QVERIFY(followed.Of(Kind::Note).isEmpty());
    QCOMPARE(followed.Sequence(), (QList<Kind>{Kind::Waiting, Kind::File, Kind::Datagram}));

    recorder.Close("Stop Listen");
    QVERIFY(followed.WaitFor([&] { return followed.Sequence().back() == Kind::Waiting; }));
    QCOMPARE(followed.Of(Kind::Note),
             QStringList{QString::fromStdString(recording::EndNote("Stop Listen", 3, 0))});
}

void FollowerTest::rotationGoesOnInTheNextFile_data()
{
    QTest::addColumn<qint64>("spacing"); // microseconds between datagrams
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<QString>("closing");

    QTest::newRow("by size") << qint64(1000) << qint64(2000) << 40
                             << QString::fromStdString(
                                    recording::RotationNote(recording::FileEnd::SizeLimit));
    QTest::newRow("by day") << qint64(8 * 3600 * kSecond) << qint64(1 << 20) << 4
                            << QString::fromStdString(recording::RotationNote(recording::FileEnd::NewDay));
}

void FollowerTest::rotationGoesOnInTheNextFile()
{
    QFETCH(qint64, spacing);
    QFETCH(qint64, fileBytes);
    QFETCH(int, datagrams);
    QFETCH(QString, closing);

    Followed followed(Folder());
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    Notices notices;
    recording::RecorderSettings settings = Settings(Folder());
    settings.fileBytes = std::uint64_t(fileBytes);
    recording::Recorder recorder(settings, notices.Sink());
    // One at a time, so the follower meets every file while it is written.
    for (int i = 0; i < datagrams; ++i) {
        recorder.Record(kNoon + i * spacing, "127.0.0.1:40000", Datagram(i));
        QVERIFY(followed.WaitForDatagrams(std::size_t(i) + 1));
    }
    QCOMPARE(followed.Of(Kind::Datagram), Numbered(0, datagrams));
    const QStringList files = QDir(Folder()).entryList(QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 2);
    QCOMPARE(followed.Of(Kind::File), files);
    for (const QString& note : followed.Of(Kind::Note))
        QCOMPARE(note, closing);
    QCOMPARE(followed.Of(Kind::Note).size(), files.size() - 1);
}

void FollowerTest::writerGoneWithoutItsClosingNoteIsLeft()
{
    Followed followed(Folder());
    {
        HeldRecording killed(Folder(), kNoon);
        QVERIFY(followed.WaitForKind(Kind::File));
        QVERIFY(killed.WriteDatagram(kNoon, "127.0.0.1:1", "written"));
        // Killed while writing a line: its end never comes.
        QVERIFY(killed.Write("\\@ 2025-12-15T12:00:01.0"));
        QVERIFY(followed.WaitForDatagrams(1));
    }
    QVERIFY(followed.WaitFor([&] { return followed.Sequence().back() == Kind::Waiting; }));
    QVERIFY(followed.Of(Kind::Skipped).isEmpty());

    HeldRecording next(Folder(), kNoon + kSecond);
    QVERIFY(next.WriteHeader());
    QVERIFY(next.WriteDatagram(kNoon + kSecond, "127.0.0.1:2", "next writer"));
    QVERIFY(followed.WaitForDatagrams(2));
    QCOMPARE(followed.Of(Kind::Datagram), (QStringList{"written", "next writer"}));
}

void FollowerTest::newerWriterTakesOver()
{
    HeldRecording older(Folder(), kNoon);
    QVERIFY(older.WriteHeader());
    Followed followed(Folder());
    QVERIFY(followed.WaitForKind(Kind::File));
    QVERIFY(older.WriteDatagram(kNoon, "127.0.0.1:1", "older"));
    QVERIFY(followed.WaitForDatagrams(1));

    HeldRecording newer(Folder(), kNoon + kSecond);
    QVERIFY(newer.WriteHeader());
    QVERIFY(newer.WriteDatagram(kNoon + kSecond, "127.0.0.1:2", "newer"));
    QVERIFY(followed.WaitForDatagrams(2));
    QVERIFY(older.WriteDatagram(kNoon + 2 * kSecond, "127.0.0.1:1", "older, not followed"));
    QVERIFY(newer.WriteDatagram(kNoon + 3 * kSecond, "127.0.0.1:2", "newer again"));
    QVERIFY(followed.WaitForDatagrams(3));
    QCOMPARE(followed.Of(Kind::Datagram), (QStringList{"older", "newer", "newer again"}));
    QCOMPARE(followed.Of(Kind::File),
             (QStringList{QString::fromStdString(older.Name()), QString::fromStdString(newer.Name())}));
}

void FollowerTest::finishedRecordingsAreNotFollowed()
{
    {
        Notices notices;
        recording::Recorder recorder(Settings(Folder()), notices.Sink());
        recorder.Record(kNoon, "127.0.0.1:40000", Datagram(0));
        recorder.Close("Stop Listen");
    }
    HeldRecording cutOff(Folder(), kNoon + kSecond);
    QVERIFY(cutOff.WriteDatagram(kNoon + kSecond, "127.0.0.1:1", "cut off"));
    cutOff.Release();

    Followed followed(Folder());
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    QCOMPARE(followed.Sequence(), QList<Kind>{Kind::Waiting});
}

void FollowerTest::takerThatFallsBehindMissesNothing()
{
    // Room for next to nothing, taken a few at a time: the follower waits for the taker at every step.
    Followed followed(Folder(), 1000ms, 1, 50);
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    constexpr int kDatagrams = 2000;
    {
        Notices notices;
        recording::Recorder recorder(Settings(Folder()), notices.Sink());
        for (int i = 0; i < kDatagrams; ++i)
            recorder.Record(kNoon + i, "127.0.0.1:40000", Datagram(i));
        recorder.Close("Stop Listen");
    }
    QVERIFY(followed.WaitForDatagrams(kDatagrams));
    QCOMPARE(followed.Of(Kind::Datagram), Numbered(0, kDatagrams));
}

void FollowerTest::systemWordAloneWakesTheFollower()
{
    // The follower never looks of its own accord within the test: only the system's word can wake it.
    Followed followed(Folder(), std::chrono::hours(24));
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    {
        HeldRecording first(Folder(), kNoon);
        QVERIFY(first.WriteHeader());
        QVERIFY(first.WriteDatagram(kNoon, "127.0.0.1:1", "first"));
        QVERIFY(followed.WaitForDatagrams(1));
        QVERIFY(first.Write(feed::NoteLine(recording::EndNote("Stop Listen", 1, 0)) + '\n'));
        QVERIFY(followed.WaitFor([&] { return followed.Sequence().back() == Kind::Waiting; }));
    }
    HeldRecording second(Folder(), kNoon + kSecond);
    QVERIFY(second.WriteHeader());
    QVERIFY(second.WriteDatagram(kNoon + kSecond, "127.0.0.1:2", "second"));
    QVERIFY(followed.WaitForDatagrams(2));
    QCOMPARE(followed.Of(Kind::Datagram), (QStringList{"first", "second"}));
}

void FollowerTest::missingFolderIsMade()
{
    const QString folder = Folder() + QStringLiteral("/state/dravik-demo");
    Followed followed(folder);
    QVERIFY(followed.WaitForKind(Kind::Waiting));
    QVERIFY(QDir(folder).exists());
    HeldRecording writer(folder, kNoon);
    QVERIFY(writer.WriteHeader());
    QVERIFY(writer.WriteDatagram(kNoon, "127.0.0.1:1", "into the new folder"));
    QVERIFY(followed.WaitForDatagrams(1));
}

QTEST_GUILESS_MAIN(FollowerTest)
#include "tst_follower.moc"
