// A hit's neighbours, read from near it: the datagrams, times and line numbers the reader of the whole
// file finds, for every line of files with damaged, note, lone and torn lines, long datagrams and CR LF
// ends; how little is read, and where; and a file that changed, went or fails to read.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "feed/FeedRecordLines.h"
#include "search/Neighbours.h"
#include "tests/support/RecordingCases.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::int64_t kDay = 1'797'000'000'000'000; // 2026-12-11T14:40:00Z

std::string Record(int second, const std::string& datagram, const char* end = "\n")
{
    return feed::ArrivalLine({kDay + second * 1'000'000LL, "10.0.0.7:4000"}) + end +
           feed::EncodeEscapes(datagram) + end;
}

// A recording held in memory, counting what is read of it.
class CountedBytes : public search::RecordingBytes {
public:
    explicit CountedBytes(std::string bytes, int error = 0) : bytes_(std::move(bytes)), error_(error) {}

    int ReadAt(std::uint64_t offset, char* into, std::size_t size, std::size_t& got) override
    {
        got = 0;
        if (error_ != 0)
            return error_;
        lowest_ = std::min(lowest_, offset);
        if (offset < bytes_.size()) {
            got = std::min<std::size_t>(size, bytes_.size() - std::size_t(offset));
            std::memcpy(into, bytes_.data() + offset, got);
        }
        read_ += got;
        return 0;
    }

    std::uint64_t Read() const { return read_; }
    std::uint64_t Lowest() const { return lowest_; }

private:
    std::string bytes_;
    int error_;
    std::uint64_t read_ = 0;
    std::uint64_t lowest_ = std::uint64_t(-1);
};

// Every datagram as the reader of the whole file takes them.
std::vector<search::RecordedDatagram> FromTheStart(const std::string& file)
{
    std::vector<search::RecordedDatagram> datagrams;
    feed::FeedReader reader(file, feed::FeedFormat::Recording);
    feed::FeedRecord record;
    while (reader.Next(record)) {
        if (record.kind != feed::FeedRecord::Kind::Datagram)
            continue;
        datagrams.push_back({record.offset, record.line, std::nullopt, {}, record.bytes});
        if (record.arrival) {
            datagrams.back().utcMicros = record.arrival->utcMicros;
            datagrams.back().sender = record.arrival->sender;
        }
    }
    return datagrams;
}

// Those `around` the one at `offset`.
search::Neighbourhood Around(const std::vector<search::RecordedDatagram>& all, std::uint64_t offset,
                             std::size_t around)
{
    const auto at = std::find_if(all.begin(), all.end(), [offset](const search::RecordedDatagram& datagram) {
        return datagram.offset == offset;
    });
    if (at == all.end())
        return {};
    const std::size_t chosen = std::size_t(at - all.begin());
    const std::size_t first = chosen - std::min(chosen, around);
    const std::size_t last = std::min(all.size(), chosen + around + 1);
    search::Neighbourhood result;
    result.datagrams = {all.begin() + std::ptrdiff_t(first), all.begin() + std::ptrdiff_t(last)};
    result.chosen = chosen - first;
    return result;
}

std::string Kilobyte(int i)
{
    return "/M80 Harbour report " + std::to_string(i) + " caf\xE9 " + std::string(1000, char('a' + i % 26));
}

} // namespace

class SearchNeighboursTest : public QObject {
    Q_OBJECT

private slots:
    void asReadFromTheStart_data();
    void asReadFromTheStart();
    void readsNearTheHitOnly_data();
    void readsNearTheHitOnly();
    void aFileThatChanged_data();
    void aFileThatChanged();
    void aFileThatWentOrFails();
};

void SearchNeighboursTest::asReadFromTheStart_data()
{
    QTest::addColumn<QByteArray>("file");

    std::string plain;
    for (int i = 0; i < 40; ++i)
        plain += Record(i, "datagram " + std::to_string(i) + std::string(std::size_t(i * 7), '.'));
    QTest::newRow("arrival and datagram lines") << QByteArray::fromStdString(plain);

    std::string mixed;
    for (int i = 0; i < 12; ++i) {
        mixed += Record(i, "plain " + std::to_string(i));
        mixed += feed::ArrivalLine({kDay + i, "10.0.0.8:4000"}) + "\nbad \\q escape\n";
        mixed += feed::NoteLine("3 datagrams could not be kept") + "\n";
        mixed += "a datagram with no arrival line " + std::to_string(i) + "\n";
        mixed += feed::ArrivalLine({kDay + i, "10.0.0.9:4000"}) + "\n" + Record(i, "after two arrivals");
        mixed += "\\@ no time at all\nafter a malformed arrival\n";
        mixed += Record(i, "", "\n");
        mixed += Record(i, "CR LF ends\r\ninside", "\r\n");
    }
    mixed += feed::ArrivalLine({kDay, "10.0.0.7:4000"}) + "\ntorn line without its end";
    QTest::newRow("damaged, note, lone and torn lines") << QByteArray::fromStdString(mixed);

    // Each line longer than the first read on either side.
    std::string longest;
    for (int i = 0; i < 13; ++i)
        longest += Record(i, std::string(65'507, char(0x80 + i)));
    QTest::newRow("the longest datagrams") << QByteArray::fromStdString(longest);

    // Notes a hundred kilobytes long between datagrams: one read does not reach the next.
    std::string sparse;
    for (int i = 0; i < 20; ++i) {
        sparse += Record(i, Kilobyte(i));
        for (int note = 0; note < (i % 3) * 150; ++note)
            sparse += feed::NoteLine(std::string(450, 'n')) + "\n";
    }
    QTest::newRow("datagrams far apart") << QByteArray::fromStdString(sparse);

    QTest::newRow("one datagram") << QByteArray::fromStdString(Record(0, "alone"));
    AddRecordingRows();
}

void SearchNeighboursTest::asReadFromTheStart()
{
    QFETCH(QByteArray, file);
    const std::string bytes = file.toStdString();
    const std::vector<search::RecordedDatagram> all = FromTheStart(bytes);
    // Every line of the file asked for, datagram or not.
    std::uint64_t line = 1;
    for (std::size_t start = 0; start < bytes.size(); start = bytes.find('\n', start) + 1, ++line) {
        for (const std::size_t around : {std::size_t(5), std::size_t(1)}) {
            CountedBytes recording(bytes);
            const search::Neighbourhood read = search::ReadNeighbours(recording, start, line, around);
            const search::Neighbourhood expected = Around(all, start, around);
            const QByteArray where = QByteArray::number(qulonglong(line)) + " of " + QTest::currentDataTag();
            QVERIFY2(read.chosen == expected.chosen, where);
            QVERIFY2(read.datagrams == expected.datagrams, where);
            QCOMPARE(read.error, 0);
        }
        if (bytes.find('\n', start) == std::string::npos)
            break;
    }
}

void SearchNeighboursTest::readsNearTheHitOnly_data()
{
    QTest::addColumn<int>("fromTheEnd"); // which record, counted from the last

    QTest::newRow("the last datagram") << 1;
    QTest::newRow("near the end") << 3;
    QTest::newRow("the middle") << 16'000;
}

void SearchNeighboursTest::readsNearTheHitOnly()
{
    QFETCH(int, fromTheEnd);
    // 32 MiB of kilobyte datagrams.
    std::string file;
    std::vector<std::uint64_t> offsets; // where each datagram's line starts
    while (file.size() < (std::size_t(32) << 20)) {
        const std::string record = Record(int(offsets.size()), Kilobyte(int(offsets.size())));
        offsets.push_back(file.size() + record.find('\n') + 1);
        file += record;
    }
    const std::size_t index = offsets.size() - std::size_t(fromTheEnd);
    const std::uint64_t offset = offsets[index];
    const std::uint64_t line = 2 * index + 2;

    CountedBytes recording(file);
    const search::Neighbourhood read = search::ReadNeighbours(recording, offset, line, 5);
    QVERIFY(read.chosen);
    QCOMPARE(read.datagrams[*read.chosen].offset, offset);
    QCOMPARE(read.datagrams[*read.chosen].line, line);
    QCOMPARE(read.datagrams.size(), std::size_t(5 + std::min(5, fromTheEnd - 1) + 1));
    // The first reads on each side reach a few dozen datagrams; far less than the file.
    QVERIFY2(recording.Read() <= (std::uint64_t(256) << 10),
             QByteArray::number(qulonglong(recording.Read())));
    QVERIFY(recording.Lowest() > 0);
    QVERIFY(recording.Lowest() >= offset - (std::uint64_t(256) << 10));
}

void SearchNeighboursTest::aFileThatChanged_data()
{
    QTest::addColumn<QByteArray>("was");
    QTest::addColumn<QByteArray>("now");

    const std::string first = Record(1, "first"), second = Record(2, "second"), third = Record(3, "third");
    QTest::newRow("cut short before the datagram")
        << QByteArray::fromStdString(first + second + third) << QByteArray::fromStdString(first);
    QTest::newRow("cut inside the datagram's line")
        << QByteArray::fromStdString(first + second + third)
        << QByteArray::fromStdString(first + second.substr(0, second.size() - 3));
    QTest::newRow("a line start that moved") << QByteArray::fromStdString(first + second + third)
                                             << QByteArray::fromStdString("x" + first + second + third);
    // A line as long as the arrival line before it: the arrival line starts where the datagram did.
    const std::string pushed(second.find('\n'), 'y');
    QTest::newRow("an arrival line there now")
        << QByteArray::fromStdString(first + second + third)
        << QByteArray::fromStdString(first + pushed + "\n" + second + third);
}

void SearchNeighboursTest::aFileThatChanged()
{
    QFETCH(QByteArray, was);
    QFETCH(QByteArray, now);
    // The second datagram, found in the file as it was.
    const std::uint64_t offset = was.toStdString().find("second");
    CountedBytes recording(now.toStdString());
    const search::Neighbourhood read = search::ReadNeighbours(recording, offset, 4, 5);
    QVERIFY(!read.chosen);
    QVERIFY(read.datagrams.empty());
    QCOMPARE(read.error, 0);
}

void SearchNeighboursTest::aFileThatWentOrFails()
{
    QTemporaryDir dir;
    const std::string gone = dir.filePath("2026-12-11T14-40-00.000000Z.feed").toStdString();
    QCOMPARE(search::ReadNeighbours(&search::OpenRecordingBytes, gone, 0, 1, 5).error, ENOENT);

    const search::RecordingOpener failing = [](const std::string&, int&) {
        return std::make_unique<CountedBytes>(Record(1, "there"), EIO);
    };
    const search::Neighbourhood read = search::ReadNeighbours(failing, gone, 46, 2, 5);
    QCOMPARE(read.error, EIO);
    QVERIFY(!read.chosen);
}

QTEST_GUILESS_MAIN(SearchNeighboursTest)
#include "tst_search_neighbours.moc"
