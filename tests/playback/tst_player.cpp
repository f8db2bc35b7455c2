// The player over real recordings, written by the recorder or line by line: every datagram in order with
// the notes and passed-over lines where they fall; the pace at each speed through a clock that takes no
// time; pause, step and the bounded queue; seeks that read only from the index entry before their time;
// a folder of two days' files as one; what cannot be played said.

#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "playback/Player.h"
#include "recording/Recorder.h"
#include "recording/RecordingNotes.h"
#include "tests/playback/PlaybackSupport.h"
#include "tests/recording/RecorderSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>

using follow::FollowedRecord;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 10s;

// Takes what the player has ready whenever it wakes the taker, as the window does.
class Taker {
public:
    explicit Taker(playback::PlayerSettings settings) : player_(std::move(settings), [this] { Woken(); }) {}

    playback::Player& player() { return player_; }
    const std::vector<FollowedRecord>& taken() const { return taken_; }

    /// Takes until `done` holds, or fails after the patience.
    bool TakeUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            TakeReady();
            if (done())
                return true;
            std::unique_lock lock(mutex_);
            if (!wakeup_.wait_until(lock, deadline, [this] { return woken_; }))
                return false;
        }
    }
    /// Takes until the player says it played everything.
    bool TakeToTheEnd()
    {
        // The end is said with the last of what it made ready: a take after a look that sees it takes all.
        // That take leaves a wake-up that came meanwhile for the next round.
        return TakeUntil([this] {
            const bool ended = player_.State().ended;
            more_ = player_.Take(taken_, 100000);
            return ended && !more_;
        });
    }
    void TakeReady()
    {
        {
            const std::lock_guard lock(mutex_);
            woken_ = false;
        }
        more_ = player_.Take(taken_, 100000);
    }
    std::vector<std::string> Datagrams() const
    {
        std::vector<std::string> datagrams;
        for (const FollowedRecord& record : taken_)
            if (record.kind == FollowedRecord::Kind::Datagram)
                datagrams.push_back(record.bytes);
        return datagrams;
    }
    std::size_t CountOf(FollowedRecord::Kind kind) const
    {
        return std::size_t(std::count_if(taken_.begin(), taken_.end(), [kind](const FollowedRecord& record) {
            return record.kind == kind;
        }));
    }
    void Clear() { taken_.clear(); }

private:
    void Woken()
    {
        {
            const std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wakeup_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wakeup_;
    bool woken_ = false;
    bool more_ = false;
    std::vector<FollowedRecord> taken_;
    playback::Player player_;
};

playback::PlayerSettings SettingsFor(const std::string& path, double speed = 0)
{
    playback::PlayerSettings settings;
    settings.request.paths = {path};
    settings.speed = speed;
    settings.clock = std::make_unique<FakeClock>();
    return settings;
}

// What the feed's reader says of the damaged and torn lines of a whole file, read from its start.
std::vector<std::string> ReaderWarnings(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    feed::FeedReader reader(file);
    std::vector<std::string> warnings;
    while (const std::optional<feed::FeedRecord> record = reader.Next())
        if (record->kind == feed::FeedRecord::Kind::Damaged || record->kind == feed::FeedRecord::Kind::Torn)
            warnings.push_back(record->bytes);
    return warnings;
}

std::string Numbered(int number, std::size_t size = 0)
{
    std::string datagram = "datagram " + std::to_string(number);
    if (datagram.size() < size)
        datagram.resize(size, '.');
    return datagram;
}

} // namespace

class PlayerTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void playsDatagramsInOrderWithNotesAndDamageWhereTheyFall();
    void paceIsTheRecordedSpacingOverTheSpeed_data();
    void paceIsTheRecordedSpacingOverTheSpeed();
    void pausedNothingComesAndEachStepIsOneDatagram();
    void pauseHoldsAndTheQueueStaysBounded();
    void seekGoesToTheFirstDatagramOfItsTime_data();
    void seekGoesToTheFirstDatagramOfItsTime();
    void seekFarIntoALargeFileReadsOnlyFromTheIndexEntryBeforeIt();
    void linesPassedOverAfterASeekAreNumberedAsTheFileNumbersThem();
    void folderOfTwoDaysPlaysAsOne();
    void sinceAndUntilBoundThePlayback();
    void whatCannotBePlayedIsSaid();
    void playAtTheEndPlaysAgainFromTheStart();

private:
    std::string PathOf(const std::string& name) const
    {
        return dir_->filePath(QString::fromStdString(name)).toStdString();
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

void PlayerTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void PlayerTest::playsDatagramsInOrderWithNotesAndDamageWhereTheyFall()
{
    const std::string path = PathOf(RecordingName(kNoon));
    const std::string drops = recording::SystemDropsNote(3, 41);
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "first");
        writer.Note(drops);
        writer.Datagram(kNoon + kSecond, "second", "198.51.100.2:5000");
        writer.Raw("an \\q escape that is none\n");
        writer.Datagram(kNoon + 2 * kSecond, "third");
        writer.Raw("\\@ 2025-12-15T12:00:0");
    }
    Taker taker(SettingsFor(path));
    QVERIFY(taker.TakeToTheEnd());

    const std::vector<FollowedRecord>& taken = taker.taken();
    using Kind = FollowedRecord::Kind;
    std::vector<Kind> kinds;
    for (const FollowedRecord& record : taken)
        kinds.push_back(record.kind);
    // The header is not passed on: the file's name stands for it.
    QCOMPARE(kinds, (std::vector<Kind>{Kind::File, Kind::Datagram, Kind::Note, Kind::Datagram, Kind::Skipped,
                                       Kind::Datagram, Kind::Skipped}));
    QCOMPARE(taken[0].file, RecordingName(kNoon));
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{"first", "second", "third"}));
    QCOMPARE(taken[3].arrival, (feed::Arrival{kNoon + kSecond, "198.51.100.2:5000"}));
    // A note shows with the datagram after it, at its time.
    QCOMPARE(taken[2].bytes, drops);
    QCOMPARE(taken[2].arrival->utcMicros, kNoon + kSecond);
    // Passed over with the reader's own words, as a reader of the whole file says them.
    const std::vector<std::string> warnings = ReaderWarnings(path);
    QCOMPARE(warnings.size(), std::size_t(2));
    QCOMPARE(taken[4].bytes, warnings[0]);
    QCOMPARE(taken[6].bytes, warnings[1]);
    QVERIFY2(taken[6].bytes.find("cut off") != std::string::npos, taken[6].bytes.c_str());
    QCOMPARE(taken[4].file, RecordingName(kNoon));

    const playback::PlaybackState state = taker.player().State();
    QCOMPARE(state.fromUtc, std::optional(kNoon));
    QCOMPARE(state.toUtc, std::optional(kNoon + 2 * kSecond));
    QCOMPARE(state.atUtc, std::optional(kNoon + 2 * kSecond));
    QCOMPARE(state.file, RecordingName(kNoon));
    QVERIFY(!state.playing);
}

void PlayerTest::paceIsTheRecordedSpacingOverTheSpeed_data()
{
    QTest::addColumn<double>("speed");
    QTest::newRow("0.25x") << 0.25;
    QTest::newRow("1x") << 1.0;
    QTest::newRow("4x") << 4.0;
    QTest::newRow("100x") << 100.0;
    QTest::newRow("as fast as it is taken") << 0.0;
}

void PlayerTest::paceIsTheRecordedSpacingOverTheSpeed()
{
    QFETCH(double, speed);
    const std::string path = PathOf(RecordingName(kNoon));
    const std::vector<std::int64_t> gaps = {kSecond, kSecond, 3 * kSecond / 2, 20 * kSecond, 1000};
    {
        RecordingWriter writer(path);
        std::int64_t at = kNoon;
        writer.Datagram(at, "0");
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            at += gaps[i];
            writer.Datagram(at, std::to_string(i + 1));
        }
    }
    playback::PlayerSettings settings = SettingsFor(path, speed);
    auto* clock = static_cast<FakeClock*>(settings.clock.get());
    Taker taker(std::move(settings));
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.Datagrams().size(), gaps.size() + 1);

    // The first datagram at once, each after it its recorded gap over the speed later.
    const std::vector<std::int64_t> waits = clock->Waits();
    if (speed == 0) {
        QVERIFY(waits.empty());
        return;
    }
    QCOMPARE(waits.size(), gaps.size());
    std::int64_t last = 0;
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const double shown = double(waits[i] - last);
        QVERIFY2(std::abs(shown - double(gaps[i]) / speed) <= 1,
                 qPrintable(QStringLiteral("gap %1: %2 us").arg(i).arg(shown)));
        last = waits[i];
    }
}

void PlayerTest::pausedNothingComesAndEachStepIsOneDatagram()
{
    const std::string path = PathOf(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "first");
        writer.Note("a note before the second");
        writer.Datagram(kNoon + kSecond, "second");
        writer.Datagram(kNoon + 2 * kSecond, "third");
        writer.Datagram(kNoon + 3 * kSecond, "fourth");
    }
    playback::PlayerSettings settings = SettingsFor(path, 1);
    settings.playing = false;
    auto* clock = static_cast<FakeClock*>(settings.clock.get());
    Taker taker(std::move(settings));
    QVERIFY(taker.TakeUntil([&] { return taker.CountOf(FollowedRecord::Kind::File) == 1; }));
    // Time takes nothing here: a player that did not hold would have played all by now.
    std::this_thread::sleep_for(100ms);
    taker.TakeReady();
    QVERIFY(taker.Datagrams().empty());

    taker.player().Step();
    QVERIFY(taker.TakeUntil([&] { return taker.Datagrams().size() == 1; }));
    taker.player().Step();
    QVERIFY(taker.TakeUntil([&] { return taker.Datagrams().size() == 2; }));
    std::this_thread::sleep_for(100ms);
    taker.TakeReady();
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{"first", "second"}));
    QCOMPARE(taker.CountOf(FollowedRecord::Kind::Note), std::size_t(1));
    // Steps wait for nothing.
    QVERIFY(clock->Waits().empty());

    // Played on at 4x, the next comes its gap from the last step over the speed later.
    taker.player().SetSpeed(4);
    taker.player().Play();
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    const std::vector<std::int64_t> waits = clock->Waits();
    QCOMPARE(waits, (std::vector<std::int64_t>{kSecond / 4, kSecond / 2}));
}

void PlayerTest::pauseHoldsAndTheQueueStaysBounded()
{
    const std::string path = PathOf(RecordingName(kNoon));
    constexpr int kDatagrams = 20000;
    {
        RecordingWriter writer(path);
        for (int i = 0; i < kDatagrams; ++i)
            writer.Datagram(kNoon + i * 1000, Numbered(i, 100));
    }
    playback::PlayerSettings settings = SettingsFor(path, 1);
    constexpr std::size_t kReadyBytes = 64 * 1024;
    settings.readyBytes = kReadyBytes;
    Taker taker(std::move(settings));
    // Untaken, the queue holds what its bound allows, and a batch at most beyond it.
    QVERIFY(taker.TakeUntil([&] { return !taker.Datagrams().empty(); }));
    const std::size_t before = taker.taken().size();
    std::this_thread::sleep_for(100ms);
    taker.TakeReady();
    std::size_t bytes = 0;
    for (std::size_t i = before; i < taker.taken().size(); ++i)
        bytes +=
            sizeof(FollowedRecord) + taker.taken()[i].bytes.size() + taker.taken()[i].arrival->sender.size();
    QVERIFY2(bytes <= kReadyBytes + 512 * (sizeof(FollowedRecord) + 120), qPrintable(QString::number(bytes)));
    QVERIFY(taker.Datagrams().size() < std::size_t(kDatagrams));

    // Paused, what was made ready still comes, and then nothing.
    taker.player().Pause();
    std::this_thread::sleep_for(50ms);
    taker.TakeReady();
    const std::size_t atPause = taker.Datagrams().size();
    std::this_thread::sleep_for(100ms);
    taker.TakeReady();
    QCOMPARE(taker.Datagrams().size(), atPause);
    taker.player().Play();
    QVERIFY(taker.TakeToTheEnd());
    // Nothing lost or doubled on the way.
    std::vector<std::string> expected;
    for (int i = 0; i < kDatagrams; ++i)
        expected.push_back(Numbered(i, 100));
    QVERIFY(taker.Datagrams() == expected);
}

void PlayerTest::seekGoesToTheFirstDatagramOfItsTime_data()
{
    QTest::addColumn<std::int64_t>("target");
    QTest::addColumn<QString>("first");
    // Datagrams every second from noon, "0" to "9"; "5" comes twice at its second; a note before "7".
    QTest::newRow("a datagram's own time") << kNoon + 3 * kSecond << "3";
    QTest::newRow("between two") << kNoon + 3 * kSecond + 1 << "4";
    QTest::newRow("two of the same time: the first") << kNoon + 5 * kSecond << "5a";
    QTest::newRow("before all") << kNoon - kSecond << "0";
    QTest::newRow("after all: nothing") << kNoon + 60 * kSecond << "";
    QTest::newRow("backwards, after the end was played") << kNoon + kSecond << "1";
}

void PlayerTest::seekGoesToTheFirstDatagramOfItsTime()
{
    QFETCH(std::int64_t, target);
    QFETCH(QString, first);
    const std::string path = PathOf(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        for (int i = 0; i < 10; ++i) {
            if (i == 7)
                writer.Note("before seven");
            if (i == 5) {
                writer.Datagram(kNoon + i * kSecond, "5a");
                writer.Datagram(kNoon + i * kSecond, "5b");
                continue;
            }
            writer.Datagram(kNoon + i * kSecond, std::to_string(i));
        }
    }
    Taker taker(SettingsFor(path));
    QVERIFY(taker.TakeToTheEnd());
    // At the end the player stands paused; the seek leaves it so, until Play.
    QVERIFY(!taker.player().State().playing);
    taker.Clear();
    taker.player().Seek(target);
    if (first.isEmpty()) {
        // Past the end it comes to the end again, paused, having played nothing (Play there would play
        // it all again).
        QVERIFY(taker.TakeToTheEnd());
        QVERIFY(taker.Datagrams().empty());
        QVERIFY(!taker.player().State().playing);
        return;
    }
    QVERIFY(!taker.player().State().ended);
    taker.player().Play();
    QVERIFY(taker.TakeUntil([&] { return !taker.Datagrams().empty(); }));
    QCOMPARE(QString::fromStdString(taker.Datagrams().front()), first);
    QVERIFY(taker.TakeToTheEnd());
    // What lies before the target is not played, its notes neither; those after it are.
    QCOMPARE(taker.Datagrams().back(), std::string("9"));
    QCOMPARE(taker.CountOf(FollowedRecord::Kind::Note), std::size_t(target <= kNoon + 7 * kSecond ? 1 : 0));
}

void PlayerTest::seekFarIntoALargeFileReadsOnlyFromTheIndexEntryBeforeIt()
{
    const std::string path = PathOf(RecordingName(kNoon));
    constexpr int kDatagrams = 100000;
    constexpr int kTarget = 91234;
    std::uint64_t targetOffset = 0;
    {
        RecordingWriter writer(path);
        for (int i = 0; i < kDatagrams; ++i) {
            if (i == kTarget)
                targetOffset = writer.Size();
            writer.Datagram(kNoon + std::int64_t(i) * 1000, Numbered(i, 150));
        }
    }
    constexpr std::size_t kChunk = 300 * 1024;
    constexpr std::uint64_t kSpacing = 256 * 1024;
    auto tally = std::make_shared<ReadTally>();
    auto settingsFor = [&] {
        playback::PlayerSettings settings = SettingsFor(path);
        settings.open = CountingOpener(tally);
        settings.chunkBytes = kChunk;
        settings.indexSpacing = kSpacing;
        settings.indexEntries = 64;
        settings.playing = false;
        return settings;
    };
    const std::int64_t target = kNoon + std::int64_t(kTarget) * 1000;

    // Cold: the index knows nothing yet, so the seek reads on from the start, chunk by chunk.
    {
        Taker cold(settingsFor());
        QVERIFY(cold.TakeUntil([&] { return cold.CountOf(FollowedRecord::Kind::File) == 1; }));
        tally->Reset();
        cold.player().Seek(target);
        cold.player().Step();
        QVERIFY(cold.TakeUntil([&] { return !cold.Datagrams().empty(); }));
        QCOMPARE(cold.Datagrams().front(), Numbered(kTarget, 150));
        QCOMPARE(tally->lowest.load(), std::uint64_t(0));
        QVERIFY(tally->bytes >= targetOffset);
    }

    // Warm: once the file was read, the index has entries through it, 64 at most, however large it is.
    Taker warm(settingsFor());
    warm.player().Play();
    QVERIFY(warm.TakeToTheEnd());
    QCOMPARE(warm.Datagrams().size(), std::size_t(kDatagrams));
    warm.Clear();
    tally->Reset();
    warm.player().Seek(target);
    warm.player().Step();
    QVERIFY(warm.TakeUntil([&] { return !warm.Datagrams().empty(); }));
    QCOMPARE(warm.Datagrams().front(), Numbered(kTarget, 150));
    // From the entry before the target: a few spacings (the index coarsened to fit the file) and a chunk.
    const std::uint64_t spacing = std::max<std::uint64_t>(kSpacing, 2 * targetOffset / 64);
    QVERIFY2(tally->lowest.load() + 2 * spacing + kChunk >= targetOffset,
             qPrintable(QStringLiteral("read from %1 for %2").arg(tally->lowest.load()).arg(targetOffset)));
    QVERIFY2(tally->bytes <= 2 * spacing + 3 * kChunk, qPrintable(QString::number(tally->bytes.load())));
}

void PlayerTest::linesPassedOverAfterASeekAreNumberedAsTheFileNumbersThem()
{
    const std::string path = PathOf(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        for (int i = 0; i < 20000; ++i) {
            writer.Datagram(kNoon + std::int64_t(i) * 1000, Numbered(i, 100));
            if (i == 15000)
                writer.Raw("an \\q escape that is none\n");
        }
    }
    playback::PlayerSettings settings = SettingsFor(path);
    settings.chunkBytes = 300 * 1024;
    settings.indexSpacing = 64 * 1024;
    Taker taker(std::move(settings));
    QVERIFY(taker.TakeToTheEnd());
    taker.Clear();
    taker.player().Seek(kNoon + 14990 * 1000);
    taker.player().Play();
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.CountOf(FollowedRecord::Kind::Skipped), std::size_t(1));
    const auto skipped =
        std::find_if(taker.taken().begin(), taker.taken().end(), [](const FollowedRecord& record) {
            return record.kind == FollowedRecord::Kind::Skipped;
        });
    QCOMPARE(skipped->bytes, ReaderWarnings(path).front());
}

void PlayerTest::folderOfTwoDaysPlaysAsOne()
{
    // The real recorder, over midnight: two files, the first closed for the new day.
    const QString folder = dir_->path();
    const std::int64_t beforeMidnight = kNoon + 12 * 3600 * kSecond - 2 * kSecond;
    {
        Notices notices;
        recording::Recorder recorder(Settings(folder), notices.Sink());
        for (int i = 0; i < 4; ++i)
            recorder.Record(beforeMidnight + i * kSecond, "192.0.2.9:1", Numbered(i));
        recorder.Close("Stop Listen");
    }
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    Taker taker(SettingsFor(folder.toStdString()));
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.Datagrams(),
             (std::vector<std::string>{Numbered(0), Numbered(1), Numbered(2), Numbered(3)}));
    std::vector<std::string> fileNames;
    std::vector<std::string> notes;
    for (const FollowedRecord& record : taker.taken()) {
        if (record.kind == FollowedRecord::Kind::File)
            fileNames.push_back(record.file);
        if (record.kind == FollowedRecord::Kind::Note)
            notes.push_back(record.bytes);
    }
    QCOMPARE(fileNames, (std::vector<std::string>{files[0].toStdString(), files[1].toStdString()}));
    QCOMPARE(notes.size(), std::size_t(2));
    QCOMPARE(notes[0], recording::RotationNote(recording::FileEnd::NewDay));
    QVERIFY(notes[1].starts_with("closed: recording ended (Stop Listen)"));

    // A seek into the second day goes to its file by its name's time.
    taker.Clear();
    taker.player().Seek(beforeMidnight + 3 * kSecond);
    taker.player().Play();
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{Numbered(3)}));
    QCOMPARE(taker.taken().front().file, files[1].toStdString());
}

void PlayerTest::sinceAndUntilBoundThePlayback()
{
    const std::string first = PathOf(RecordingName(kNoon));
    const std::string second = PathOf(RecordingName(kNoon + 10 * kSecond));
    {
        RecordingWriter writer(first);
        for (int i = 0; i < 5; ++i)
            writer.Datagram(kNoon + i * kSecond, Numbered(i));
    }
    {
        RecordingWriter writer(second);
        for (int i = 10; i < 15; ++i)
            writer.Datagram(kNoon + i * kSecond, Numbered(i));
    }
    auto tally = std::make_shared<ReadTally>();
    playback::PlayerSettings settings = SettingsFor(dir_->path().toStdString());
    settings.request.sinceUtc = kNoon + 11 * kSecond;
    settings.request.untilUtc = kNoon + 13 * kSecond;
    settings.open = CountingOpener(tally);
    Taker taker(std::move(settings));
    QVERIFY(taker.TakeToTheEnd());
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{Numbered(11), Numbered(12)}));
    const playback::PlaybackState state = taker.player().State();
    QCOMPARE(state.fromUtc, std::optional(kNoon + 11 * kSecond));
    QCOMPARE(state.toUtc, std::optional(kNoon + 13 * kSecond));
    // The first day's file is never opened.
    QCOMPARE(taker.CountOf(FollowedRecord::Kind::File), std::size_t(1));
}

void PlayerTest::whatCannotBePlayedIsSaid()
{
    const std::string plain = PathOf("plain.txt");
    std::ofstream(plain) << "a feed file people wrote\n";
    const std::string empty = PathOf("empty-folder");
    QVERIFY(QDir().mkpath(QString::fromStdString(empty)));
    playback::PlayerSettings settings = SettingsFor(plain);
    settings.request.paths.push_back(PathOf("missing.feed"));
    settings.request.paths.push_back(empty);
    Taker taker(std::move(settings));
    QVERIFY(taker.TakeToTheEnd());
    std::vector<std::string> troubles;
    for (const FollowedRecord& record : taker.taken()) {
        QCOMPARE(record.kind, FollowedRecord::Kind::Trouble);
        troubles.push_back(record.bytes);
    }
    QCOMPARE(troubles.size(), std::size_t(3));
    QCOMPARE(troubles[0], plain + " is no recording: it does not begin with a note");
    QCOMPARE(troubles[1], PathOf("missing.feed") + " cannot be read: No such file or directory");
    QCOMPARE(troubles[2], empty + " holds no recordings");
}

void PlayerTest::playAtTheEndPlaysAgainFromTheStart()
{
    const std::string path = PathOf(RecordingName(kNoon));
    {
        RecordingWriter writer(path);
        writer.Datagram(kNoon, "first");
        writer.Datagram(kNoon + kSecond, "last");
    }
    Taker taker(SettingsFor(path));
    QVERIFY(taker.TakeToTheEnd());
    taker.player().Play();
    QVERIFY(taker.TakeUntil([&] { return taker.Datagrams().size() == 4 && taker.player().State().ended; }));
    QCOMPARE(taker.Datagrams(), (std::vector<std::string>{"first", "last", "first", "last"}));
}

QTEST_GUILESS_MAIN(PlayerTest)
#include "tst_player.moc"
