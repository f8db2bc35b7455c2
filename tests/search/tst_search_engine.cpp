// The search over real recording files: which entries a query finds, in which texts and times, what a
// damaged or torn line does, that the scan finds the datagrams the reader of the whole file finds, and
// stopping.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "search/Neighbours.h"
#include "search/RecordingScanner.h"
#include "search/Search.h"
#include "tests/support/RecordingCases.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

namespace {

constexpr std::int64_t kDay1 = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z
constexpr std::int64_t kDay2 = kDay1 + 86'400'000'000LL;

std::string Line(std::int64_t utc, const std::string& datagram)
{
    return feed::ArrivalLine({utc, "10.0.0.7:4000"}) + "\n" + feed::EncodeEscapes(datagram) + "\n";
}

// A datagram whose tail (from character 56) reaches the log.
std::string Logged(const std::string& tail)
{
    // The filler is 46 + 1 + 8 = 55 characters, so the tail begins at the 56th. Tests that expect
    // a log entry build their datagrams with this; the others are found as raw or bulletin only.
    return std::string(46, '.') + "!" + std::string(8, '.') + tail;
}

void Write(const QString& path, const std::string& text)
{
    // Binary mode keeps every byte as given. The stream closes when the function returns, so the
    // file is complete before a search opens it.
    std::ofstream file(path.toStdString(), std::ios::binary | std::ios::trunc);
    file << text;
}

struct Found {
    std::string kind;
    // Microseconds since 1970, or -1 for a datagram that has no arrival line.
    std::int64_t utc;
    std::string text;
};

} // namespace

class SearchEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void finds_data();
    void finds();
    void logEntriesAreTheWindowsOwn();
    void neighboursAroundAHit();
    void hitsCarryTheirLine();
    void scanFindsWhatTheReaderFinds_data();
    void scanFindsWhatTheReaderFinds();
    void cancelStopsAtOnce();
    void capStopsTheSearch();
    void searchesAFileBeingWritten();

private:
    std::vector<Found> Run(const search::Query& query) const;

    // Filled once by initTestCase and only read afterwards. Tests that need other contents make
    // their own folder, because the expected results depend on exactly these files.
    QTemporaryDir dir_;
};

void SearchEngineTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Day one: escapes and 8-bit text, a bulletin, CR LF inside a datagram, a damaged line.
    std::string day1;
    day1 += Line(kDay1 + 1'000'000, Logged("Ferry to the caf\xE9 at the quai"));
    day1 += Line(kDay1 + 2'000'000, "/M80 12:00/7121 Harbour /Q04 open/F04 internal/T again");
    day1 += Line(kDay1 + 3'000'000, Logged("line one\r\nline two\n\nline three"));
    day1 += feed::ArrivalLine({kDay1 + 4'000'000, "10.0.0.7:4000"}) + "\nbad \\q escape harbour\n";
    day1 += feed::NoteLine("3 datagrams could not be kept: disk full") + "\n";
    day1 += Line(kDay1 + 5'000'000, "/M81/G57Goal/Q24keeper saves \xC9TOILE");
    day1 += "a datagram line with no arrival line, harbour\n";
    Write(dir_.filePath("2026-12-11T14-40-01.000000Z.feed"), day1);
    // Day two, ending in a torn line.
    std::string day2;
    day2 += Line(kDay2 + 1'000'000, Logged("harbourmaster retires"));
    day2 += Line(kDay2 + 9'000'000, "raw only: harbour closed");
    day2 += feed::ArrivalLine({kDay2 + 10'000'000, "10.0.0.7:4000"}) + "\ntorn harbour line without its end";
    Write(dir_.filePath("2026-12-12T14-40-01.000000Z.feed"), day2);
    Write(dir_.filePath("notes.txt"), "harbour\n");
}

std::vector<Found> SearchEngineTest::Run(const search::Query& query) const
{
    std::vector<Found> found;
    // The limit of 100 hits is far above what any row expects, so no result is cut short.
    search::Search run(dir_.path().toStdString(), query, {100, 0}, {});
    // The search runs on its own while this thread polls. The hits are taken only after it has
    // finished, so one call returns them all.
    while (!run.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const search::Hit& hit : run.TakeHits())
        found.push_back({std::string(search::KindName(hit.kind)), hit.utcMicros.value_or(-1), hit.text});
    return found;
}

void SearchEngineTest::finds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<unsigned>("kinds");
    QTest::addColumn<qint64>("since");
    QTest::addColumn<qint64>("until");
    // Each found entry as "kind@seconds", seconds after day one's start (-1: no arrival line).
    QTest::addColumn<QStringList>("expected");

    const unsigned all = search::kAllKinds;
    const unsigned raw = unsigned(search::Kind::Raw);
    const unsigned log = unsigned(search::Kind::Log);
    const unsigned bulletin = unsigned(search::Kind::Bulletin);
    const qint64 none = -1;
    // Seconds from the start of day one to the start of day two, so day2 + 1 is the first record
    // of the second file.
    const qint64 day2 = 86'400;
    QTest::newRow("a word split by an escape, as read")
        << QByteArray("caf\xE9") << false << false << all << none << none << QStringList{"log@1", "raw@1"};
    // In Latin-1 \xC9 is the capital of \xE9, so the two match when case is ignored. The next row
    // asks for the exact case and finds nothing.
    QTest::newRow("8-bit letters fold")
        << QByteArray("CAF\xC9") << false << false << log << none << none << QStringList{"log@1"};
    QTest::newRow("8-bit letters with case")
        << QByteArray("CAF\xC9") << true << false << all << none << none << QStringList{};
    // The letters xE9 could only match the escape as it is spelled in the file. Finding nothing
    // shows that the search works on decoded bytes.
    QTest::newRow("the file's escape is not the text")
        << QByteArray("xE9") << false << false << all << none << none << QStringList{};
    QTest::newRow("bulletin in its rewritten words")
        << QByteArray("UTC --- Harbour+++open again") << false << false << all << none << none
        << QStringList{"bulletin@2"};
    QTest::newRow("raw codes are not the bulletin's")
        << QByteArray("/7121") << false << false << bulletin << none << none << QStringList{};
    QTest::newRow("raw codes are in the raw datagram")
        << QByteArray("/7121") << false << false << raw << none << none << QStringList{"raw@2"};
    // The datagram has "Goal/Q24keeper". The code goes without leaving a space, so the two words
    // meet and read as one.
    QTest::newRow("deleted code joins words") << QByteArray("goalkeeper") << false << false << bulletin
                                              << none << none << QStringList{"bulletin@5"};
    QTest::newRow("sports label") << QByteArray("KivoSports:\nGoal") << true << false << bulletin << none
                                  << none << QStringList{"bulletin@5"};
    // The word stands between /F04 and /T in the datagram, and that stretch is missing from the
    // bulletin's text.
    QTest::newRow("removed segment is gone")
        << QByteArray("internal") << false << false << bulletin << none << none << QStringList{};
    QTest::newRow("CR LF inside a datagram") << QByteArray("one\r\nline") << false << false << all << none
                                             << none << QStringList{"log@3", "raw@3"};
    // The raw datagram has two line feeds between these words and the log text only one, so the
    // log entry alone matches.
    QTest::newRow("the log reduces LF pairs")
        << QByteArray("two\nline") << false << false << all << none << none << QStringList{"log@3"};
    // The damaged line at 4 seconds and the torn one at ten seconds of day two both contain the
    // word and are both absent. The datagram without an arrival line is found, as -1.
    QTest::newRow("torn, damaged and note lines are no datagrams")
        << QByteArray("harbour") << false << false << raw << none << none
        << QStringList{"raw@2", "raw@-1", QStringLiteral("raw@%1").arg(day2 + 1),
                       QStringLiteral("raw@%1").arg(day2 + 9)};
    // Hits come in the order of the files and their lines, and within one datagram the bulletin or
    // log entry comes before the raw one.
    QTest::newRow("two days, every kind") << QByteArray("harbour") << false << false << all << none << none
                                          << QStringList{"bulletin@2",
                                                         "raw@2",
                                                         "raw@-1",
                                                         QStringLiteral("log@%1").arg(day2 + 1),
                                                         QStringLiteral("raw@%1").arg(day2 + 1),
                                                         QStringLiteral("raw@%1").arg(day2 + 9)};
    // "harbourmaster" begins with the word but does not end there, so both entries at day2 + 1
    // drop out.
    QTest::newRow("whole words") << QByteArray("harbour") << false << true << all << none << none
                                 << QStringList{"bulletin@2", "raw@2", "raw@-1",
                                                QStringLiteral("raw@%1").arg(day2 + 9)};
    // The datagram without an arrival line contains "line" as well, but with no time it cannot lie
    // inside a range and is left out.
    QTest::newRow("a time range cuts a file") << QByteArray("line") << false << false << all << qint64(2)
                                              << qint64(4) << QStringList{"log@3", "raw@3"};
    QTest::newRow("a range of day two only")
        << QByteArray("harbour") << false << false << raw << day2 << none
        << QStringList{QStringLiteral("raw@%1").arg(day2 + 1), QStringLiteral("raw@%1").arg(day2 + 9)};
    QTest::newRow("empty finds nothing")
        << QByteArray() << false << false << all << none << none << QStringList{};
}

void SearchEngineTest::finds()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(unsigned, kinds);
    QFETCH(qint64, since);
    QFETCH(qint64, until);
    QFETCH(QStringList, expected);
    search::Query query;
    query.text = text.toStdString();
    query.matchCase = matchCase;
    query.wholeWord = wholeWord;
    query.kinds = kinds;
    // A negative value leaves the bound unset, which is different from a bound at zero seconds.
    if (since >= 0)
        query.sinceUtc = kDay1 + since * 1'000'000;
    if (until >= 0)
        query.untilUtc = kDay1 + until * 1'000'000;
    QStringList found;
    for (const Found& hit : Run(query)) {
        // A missing time stays -1. Without this case, subtracting kDay1 would turn it into a large
        // negative number of seconds.
        const qint64 seconds = hit.utc < 0 ? -1 : (hit.utc - kDay1) / 1'000'000;
        found << QStringLiteral("%1@%2").arg(QString::fromStdString(hit.kind)).arg(seconds);
    }
    // The lists are compared in order, so a right set of hits in the wrong order fails too.
    QCOMPARE(found, expected);
}

void SearchEngineTest::logEntriesAreTheWindowsOwn()
{
    search::Query query;
    query.text = "line";
    query.kinds = unsigned(search::Kind::Log);
    const std::vector<Found> found = Run(query);
    QCOMPARE(found.size(), std::size_t(1));
    // The CR LF stays as it was, while the pair of line feeds after "two" has become one.
    QCOMPARE(found[0].text, std::string("line one\r\nline two\nline three"));
}

void SearchEngineTest::neighboursAroundAHit()
{
    search::Query query;
    query.text = "goalkeeper";
    query.kinds = unsigned(search::Kind::Bulletin);
    search::Search run(dir_.path().toStdString(), query, {}, {});
    while (!run.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::vector<search::Hit> hits = run.TakeHits();
    QCOMPARE(hits.size(), std::size_t(1));
    QCOMPARE(hits[0].line, std::uint64_t(11));
    const search::Neighbourhood around = search::ReadNeighbours(
        &search::OpenRecordingBytes, run.Files()[hits[0].file].path, hits[0].offset, hits[0].line, 2);
    QVERIFY(around.chosen.has_value());
    QCOMPARE(around.datagrams.size(), std::size_t(4)); // two before, the damaged line passed over
    const search::RecordedDatagram& chosen = around.datagrams[*around.chosen];
    QCOMPARE(*around.chosen, std::size_t(2));
    QCOMPARE(chosen.bytes, std::string("/M81/G57Goal/Q24keeper saves \xC9TOILE"));
    QCOMPARE(chosen.line, std::uint64_t(11));
    QCOMPARE(chosen.utcMicros, std::optional<std::int64_t>(kDay1 + 5'000'000));
    QVERIFY(!around.datagrams.back().utcMicros.has_value());
}

void SearchEngineTest::hitsCarryTheirLine()
{
    // Several reads long, with CR LF ends, notes, a line too long to be a datagram's, and hits in it.
    QTemporaryDir dir;
    std::string file;
    for (int i = 0; i < 6'000; ++i) {
        file +=
            Line(kDay1 + i, (i % 5 == 0 ? "harbour " : "ferry ") + std::string(std::size_t(i % 300), '.'));
        if (i % 7 == 0)
            file += feed::NoteLine("harbour closed") + "\r\n";
        if (i == 3'000)
            file += "harbour " + std::string(std::size_t(300) << 10, 'x') + " harbour\n";
    }
    const std::string path = dir.filePath("2026-12-11T14-40-00.000000Z.feed").toStdString();
    Write(QString::fromStdString(path), file);
    search::Query query;
    query.text = "harbour";
    query.kinds = unsigned(search::Kind::Raw);
    search::RecordingScanner scanner(query);
    std::vector<search::Hit> hits;
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> scanned{0};
    const auto keep = [&hits](search::Hit&& hit) {
        hits.push_back(std::move(hit));
        return true;
    };
    scanner.Scan(path, 0, keep, cancel, scanned);
    QCOMPARE(hits.size(), std::size_t(1'200));
    // Hits come in the file's order.
    std::uint64_t line = 1;
    std::size_t counted = 0;
    for (const search::Hit& hit : hits) {
        line += std::uint64_t(std::count(file.begin() + std::ptrdiff_t(counted),
                                         file.begin() + std::ptrdiff_t(hit.offset), '\n'));
        counted = hit.offset;
        QCOMPARE(hit.line, line);
    }
}

void SearchEngineTest::scanFindsWhatTheReaderFinds_data()
{
    QTest::addColumn<QByteArray>("file");
    AddRecordingRows();
}

void SearchEngineTest::scanFindsWhatTheReaderFinds()
{
    QFETCH(QByteArray, file);
    const std::string bytes = file.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath("2026-12-11T14-40-00.000000Z.feed");
    Write(path, bytes);

    // Each raw datagram the reader finds, as a hit: where, which line, when and from where.
    const auto describe = [](std::uint64_t offset, std::uint64_t line, std::optional<std::int64_t> utc,
                             const std::string& sender, const std::string& text) {
        return QStringLiteral("%1 line %2 @%3 from %4: %5")
            .arg(offset)
            .arg(line)
            .arg(utc.value_or(-1))
            .arg(QString::fromStdString(sender), QString::fromLatin1(text.substr(0, 40)));
    };
    QStringList expected;
    feed::FeedReader reader(bytes, feed::FeedFormat::Recording);
    feed::FeedRecord record;
    while (reader.Next(record)) {
        if (record.kind == feed::FeedRecord::Kind::Datagram && !record.bytes.empty()) {
            QVERIFY(record.bytes.starts_with(kRecordingMark));
            expected << describe(record.offset, record.line,
                                 record.arrival ? std::optional(record.arrival->utcMicros) : std::nullopt,
                                 record.arrival ? record.arrival->sender : std::string(), record.bytes);
        }
    }
    QVERIFY(expected.size() > 2);

    // The mark's letters jump to the lines that hold them; the backslash alone has no piece the file
    // holds as it stands, so every line is read.
    for (const std::string_view text : {kRecordingMark.substr(0, 4), kRecordingMark.substr(4)}) {
        search::Query query;
        query.text = text;
        query.matchCase = true;
        query.kinds = unsigned(search::Kind::Raw);
        search::RecordingScanner scanner(query);
        QStringList found;
        std::atomic<bool> cancel{false};
        std::atomic<std::uint64_t> scanned{0};
        scanner.Scan(
            path.toStdString(), 0,
            [&](search::Hit&& hit) {
                found << describe(hit.offset, hit.line, hit.utcMicros, hit.sender, hit.text);
                return true;
            },
            cancel, scanned);
        QCOMPARE(found, expected);
    }
}

void SearchEngineTest::cancelStopsAtOnce()
{
    // A recording several reads long, "harbour" on every line.
    QTemporaryDir big;
    std::string lines;
    for (int i = 0; i < 30'000; ++i)
        lines += Line(kDay1 + i, Logged("steady traffic, harbour tunnel open " + std::to_string(i)));
    Write(big.filePath("2026-12-11T14-40-00.000000Z.feed"), lines);
    search::Query query;
    query.text = "harbour";
    // The search waits at its first hit until it has been cancelled: however fast it reads, it is
    // cancelled mid-way.
    std::promise<void> cancelled;
    // Shared, because the callback keeps a copy of it, and a plain future cannot be copied.
    std::shared_future<void> resume = cancelled.get_future().share();
    std::atomic<bool> paused{false};
    search::Search run(big.path().toStdString(), query, {}, [&paused, resume] {
        // The exchange returns false only the first time, so the search waits at its first hit and
        // passes freely at any later one.
        if (!paused.exchange(true))
            resume.wait();
    });
    QTRY_VERIFY(paused);
    // Cancelled while the search is still waiting. Released first, it could read to the end before
    // the cancel reached it.
    run.Cancel();
    cancelled.set_value();
    const auto start = std::chrono::steady_clock::now();
    while (!run.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    // Strictly less, so part of the file was never read. This proves that the search broke off
    // instead of finishing in time.
    QVERIFY(run.ScannedBytes() < run.TotalBytes());
}

void SearchEngineTest::capStopsTheSearch()
{
    search::Query query;
    query.text = "harbour";
    query.kinds = search::kAllKinds;
    // The folder holds six hits for this word, as the row with two days and every kind shows, so a
    // limit of two must cut the search short.
    search::Search run(dir_.path().toStdString(), query, {2, 0}, {});
    while (!run.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCOMPARE(run.TakeHits().size(), std::size_t(2));
    // This is what tells a search that was cut short from one that really had only two hits.
    QVERIFY(run.Capped());
}

void SearchEngineTest::searchesAFileBeingWritten()
{
    // A writer appends whole records while searches run; each search sees whole datagrams only.
    QTemporaryDir growing;
    const QString path = growing.filePath("2026-12-11T14-40-00.000000Z.feed");
    // The empty file is there before the writer starts, so the first search already has a
    // recording to open.
    Write(path, "");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::ofstream file(path.toStdString(), std::ios::binary | std::ios::app);
        const std::string record = Line(kDay1, "harbour " + std::string(300, 'x'));
        // The count bounds the size of the file if the searches take long, and the flag ends the
        // writing as soon as they are done.
        for (int i = 0; !stop && i < 30'000; ++i) {
            // Written in two pieces, so readers meet torn lines.
            file << record.substr(0, 100) << std::flush << record.substr(100) << std::flush;
        }
    });
    search::Query query;
    query.text = "harbour";
    query.kinds = unsigned(search::Kind::Raw);
    for (int round = 0; round < 5; ++round) {
        // The limit is well above the 30'000 records the writer can produce, so no search stops
        // early and the newest end of the file is reached as well.
        search::Search run(growing.path().toStdString(), query, {1'000'000, 0}, {});
        while (!run.Finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const search::Hit& hit : run.TakeHits()) {
            // "harbour " is 8 characters and 300 follow, so a whole datagram has 308. A piece of
            // one would be shorter.
            QCOMPARE(hit.text.size(), std::size_t(308));
            // Every record carries the same time, so a datagram separated from its arrival line
            // would be noticed here.
            QCOMPARE(hit.utcMicros, std::optional<std::int64_t>(kDay1));
        }
    }
    // Set before the join, so that the writer leaves its loop early instead of writing out all its
    // records.
    stop = true;
    writer.join();
}

QTEST_GUILESS_MAIN(SearchEngineTest)
#include "tst_search_engine.moc"
