// The one reader of feed files and recordings: what each line is, where it is, what a recording cut
// off anywhere, or spoilt in the middle, still gives, and that every way of reading one gives the same.

#include "feed/FeedEscapes.h"
#include "feed/FeedReader.h"
#include "tests/support/ByteText.h"
#include "tests/support/RecordingCases.h"

#include <QTest>

#include <sstream>

using feed::FeedReader;
using feed::FeedRecord;

namespace {

// One record as the tables write it: "D3 bytes @micros" (a datagram on line 3, with its arrival), "N1 text",
// "X4 why" (damaged), "T9 why" (torn).
QByteArray Describe(const FeedRecord& record)
{
    const char kinds[] = {'D', 'N', 'X', 'T'};
    QByteArray text =
        kinds[int(record.kind)] + QByteArray::number(quint64(record.line)) + ' ' + AsBytes(record.bytes);
    if (record.arrival)
        text += " @" + QByteArray::number(qint64(record.arrival->utcMicros));
    return text;
}

// Describe() with where the line starts and the arrival's sender.
QByteArray DescribeAll(const FeedRecord& record)
{
    QByteArray text = Describe(record) + " at " + QByteArray::number(quint64(record.offset));
    if (record.arrival)
        text += " from " + AsBytes(record.arrival->sender);
    return text;
}

QByteArrayList ReadAll(FeedReader& reader)
{
    QByteArrayList records;
    feed::FeedRecord record;
    while (reader.Next(record))
        records << DescribeAll(record);
    return records;
}

struct Line {
    std::size_t start;
    std::string_view bytes; ///< without its LF
    bool ended;
};

std::vector<Line> Lines(std::string_view text)
{
    std::vector<Line> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back({start, text.substr(start, end - start), end < text.size()});
        start = end + 1;
    }
    return lines;
}

QByteArrayList ReadAll(const std::string& text, bool* recording = nullptr)
{
    std::istringstream in(text);
    FeedReader reader(in);
    QByteArrayList records;
    while (const std::optional<FeedRecord> record = reader.Next())
        records << Describe(*record);
    if (recording)
        *recording = reader.IsRecording();
    return records;
}

constexpr std::int64_t kArrival = 1797350401123456; // 2026-12-15T16:00:01.123456Z
const QByteArray kArrivalLine = "\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n";

// A recording as the monitor writes one: a note, then each datagram after its arrival line.
std::string Recording(const std::vector<std::string>& datagrams)
{
    std::string text = "\\# dravik-demo recording\n";
    for (std::size_t i = 0; i < datagrams.size(); ++i)
        text += feed::ArrivalLine({kArrival + std::int64_t(i), "[::1]:9"}) + '\n' +
                feed::EncodeEscapes(datagrams[i]) + '\n';
    return text;
}

} // namespace

class FeedReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsEachLineForWhatItIs_data();
    void readsEachLineForWhatItIs();
    void recordingCutAnywhereGivesEveryWholeDatagram();
    void endlessLineIsPassedOverInBoundedMemory();
    void sameRecordsWhicheverWayRead_data();
    void sameRecordsWhicheverWayRead();
};

void FeedReaderTest::readsEachLineForWhatItIs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QByteArrayList>("records");

    const QByteArray at = " @" + QByteArray::number(kArrival);
    QTest::newRow("recording") << "\\# head\n" + kArrivalLine + "a\\tb\n\\# 2 datagrams could not be kept\n"
                               << true
                               << QByteArrayList{"N1 head", "D3 a\tb" + at,
                                                 "N4 2 datagrams could not be kept"};
    QTest::newRow("recording's torn last line")
        << "\\# head\n" + kArrivalLine + "whole\n" + kArrivalLine + "cut sh" << true
        << QByteArrayList{"N1 head", "D3 whole" + at,
                          "T5 line 5: the last line has no line end: cut off while being written"};
    QTest::newRow("recording's torn arrival line drops nothing before it")
        << "\\# head\n" + kArrivalLine + "whole\n\\@ 2026-12" << true
        << QByteArrayList{"N1 head", "D3 whole" + at,
                          "T4 line 4: the last line has no line end: cut off while being written"};
    QTest::newRow("recording's damaged line, then the rest")
        << "\\# head\n" + kArrivalLine + "bad\\q\n" + kArrivalLine + "good\n"
        << true
        << QByteArrayList{"N1 head",
                          "X3 line 3, column 4: unknown escape \\q (known: \\r \\n \\t \\0 \\\\ \\xHH)",
                          "D5 good" + at};
    QTest::newRow("an arrival before a damaged line is not the next datagram's")
        << "\\# head\n" + kArrivalLine + "\x01\n" + "plain\n"
        << true
        << QByteArrayList{"N1 head", "X3 line 3, column 1: byte 1, which no recording holds unescaped",
                          "D4 plain"};
    QTest::newRow("a note between leaves the arrival to the datagram")
        << "\\# head\n" + kArrivalLine + "\\# note\nplain\n"
        << true << QByteArrayList{"N1 head", "N3 note", "D4 plain" + at};
    QTest::newRow("recording with CR LF line ends")
        << QByteArray("\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\r\nx\r\n") << true
        << QByteArrayList{"D2 x" + at};
    QTest::newRow("plain file's last line needs no line end")
        << QByteArray("a\nb") << false << QByteArrayList{"D1 a", "D2 b"};
    QTest::newRow("plain file's raw bytes are the datagram's")
        << QByteArray("\x01\x7f\xff\n") << false << QByteArrayList{"D1 \x01\x7f\xff"};
    QTest::newRow("plain file's broken escape")
        << QByteArray("a\n\\x4\n") << false
        << QByteArrayList{"D1 a", "X2 line 2, column 1: \\x needs two hex digits"};
    QTest::newRow("empty") << QByteArray() << false << QByteArrayList{};
}

void FeedReaderTest::readsEachLineForWhatItIs()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, recording);
    QFETCH(QByteArrayList, records);

    bool isRecording = false;
    QCOMPARE(ReadAll(std::string(AsView(text)), &isRecording), records);
    QCOMPARE(isRecording, recording);
}

void FeedReaderTest::recordingCutAnywhereGivesEveryWholeDatagram()
{
    // Long enough to cross the reader's chunks, with every kind of byte the escapes are for.
    std::vector<std::string> datagrams;
    for (int i = 0; i < 300; ++i) {
        std::string datagram = "datagram " + std::to_string(i) + " ";
        for (int b = 0; b < 700; ++b)
            datagram += char((i * 31 + b * 7) % 256);
        datagrams.push_back(datagram);
    }
    const std::string whole = Recording(datagrams);
    QVERIFY(whole.size() > 3 * 65536);

    // Where a kill can stop a write: anywhere, line ends and the reader's chunk edges included.
    std::vector<std::size_t> cuts = {whole.size(), 65535, 65536, 65537, 131072};
    for (std::size_t cut = 1; cut < whole.size(); cut += 1499)
        cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        const std::string text = whole.substr(0, cut);
        std::istringstream in(text);
        FeedReader reader(in);
        std::vector<std::string> read;
        int torn = 0;
        while (const std::optional<FeedRecord> record = reader.Next()) {
            QVERIFY2(record->kind != FeedRecord::Kind::Damaged, record->bytes.c_str());
            if (record->kind == FeedRecord::Kind::Datagram)
                read.push_back(record->bytes);
            torn += record->kind == FeedRecord::Kind::Torn;
        }
        // Each datagram whose line ends before the cut, and the cut line as torn unless it fell on a line
        // end.
        const std::size_t kept = read.size();
        QVERIFY2(kept <= datagrams.size(), qPrintable(QString::number(cut)));
        QVERIFY(std::equal(read.begin(), read.end(), datagrams.begin()));
        if (kept > 0)
            QVERIFY(
                text.starts_with(Recording({datagrams.begin(), datagrams.begin() + std::ptrdiff_t(kept)})));
        const bool endsAtLineEnd = text.ends_with('\n');
        QCOMPARE(torn, endsAtLineEnd ? 0 : 1);
        // Nothing whole is left out: what follows the last datagram given is less than the next one's lines.
        if (kept < datagrams.size())
            QVERIFY(text.size() <
                    Recording({datagrams.begin(), datagrams.begin() + std::ptrdiff_t(kept) + 1}).size());
    }
}

void FeedReaderTest::endlessLineIsPassedOverInBoundedMemory()
{
    std::string text = "first\n" + std::string(8 * FeedReader::kMaxLine, 'x') + "\nlast\n";
    QCOMPARE(ReadAll(text), (QByteArrayList{"D1 first",
                                            "X2 line 2: longer than any datagram's line (more than " +
                                                QByteArray::number(quint64(FeedReader::kMaxLine)) + " bytes)",
                                            "D3 last"}));
}

void FeedReaderTest::sameRecordsWhicheverWayRead_data()
{
    QTest::addColumn<QByteArray>("file");
    AddRecordingRows();
}

void FeedReaderTest::sameRecordsWhicheverWayRead()
{
    QFETCH(QByteArray, file);
    const std::string text(AsView(file));
    // Read whole from a stream, as the sender reads a file.
    std::istringstream in(text);
    FeedReader stream(in);
    std::vector<FeedRecord> records;
    while (std::optional<FeedRecord> record = stream.Next())
        records.push_back(std::move(*record));
    QVERIFY(stream.IsRecording());
    QByteArrayList whole;
    for (const FeedRecord& record : records)
        whole << DescribeAll(record);

    // From bytes in memory.
    FeedReader memory(text, feed::FeedFormat::Recording);
    QCOMPARE(ReadAll(memory), whole);

    const std::vector<Line> lines = Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        const QByteArray where = "line " + QByteArray::number(quint64(number));
        // The nearest line before that tells the arrival: notes leave it as it was.
        std::size_t deciding = i;
        while (deciding > 0 && feed::FeedLineParser::KeepsArrival(lines[deciding - 1].bytes))
            --deciding;

        // From the line's start, as a hit's neighbours are read: the records from there on, but for the
        // arrivals that the lines before would tell, up to the first line after the start that is no note.
        std::size_t told = i;
        while (told < lines.size() && feed::FeedLineParser::KeepsArrival(lines[told].bytes))
            ++told;
        FeedReader from(std::string_view(text).substr(lines[i].start), feed::FeedFormat::Recording,
                        {number, lines[i].start});
        QByteArrayList expected;
        for (FeedRecord record : records) {
            if (record.line <= told + 1)
                record.arrival.reset();
            if (record.line >= number)
                expected << DescribeAll(record);
        }
        QVERIFY2(ReadAll(from) == expected, where);

        // The line alone after the one that tells its arrival, as the search jumps to lines.
        feed::FeedLineParser parser(feed::FeedFormat::Recording);
        parser.After(deciding > 0 ? lines[deciding - 1].bytes : std::string_view());
        FeedRecord alone;
        alone.line = number;
        alone.offset = lines[i].start;
        const auto own = std::find_if(records.begin(), records.end(),
                                      [number](const FeedRecord& record) { return record.line == number; });
        QVERIFY2(parser.Parse(lines[i].bytes, lines[i].ended, alone) == (own != records.end()), where);
        if (own == records.end())
            continue;
        if (alone.kind == FeedRecord::Kind::Damaged || alone.kind == FeedRecord::Kind::Torn)
            alone.bytes.insert(0, where.toStdString());
        QCOMPARE(DescribeAll(alone), DescribeAll(*own));
    }
}

QTEST_APPLESS_MAIN(FeedReaderTest)
#include "tst_feedreader.moc"
