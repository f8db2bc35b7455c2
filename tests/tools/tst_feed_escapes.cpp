#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "tests/tools/FeedBytes.h"
#include "tests/tools/FeedRecordings.h"
#include "tools/sender/FeedFile.h"

#include <QtTest>

#include <algorithm>
#include <random>

using namespace feed;
using namespace sender;

namespace {

// In a table of arrival times: a datagram that no arrival line came before.
constexpr qint64 kNoArrival = -1;

// What a feed text decodes to, in the tables' terms.
struct Decoded {
    QByteArrayList datagrams;
    // One entry per datagram, in microseconds: the rows write 0.3 s after kFirstArrival as
    // kFirstArrival + 300000.
    QList<qint64> arrivals;
    QByteArray error; ///< empty when the text decoded
};

// Folds failure and warning into the one error field: a text that decodes with a warning comes
// back with no datagrams and its first warning as the error. A test that wants an empty error thus
// also proves that the decoder had nothing to complain about.
Decoded Decode(std::string_view text)
{
    const auto decoded = DecodeFeedText(text);
    if (const auto* error = std::get_if<FeedFileError>(&decoded))
        return {{}, {}, AsBytes(error->message)};
    Decoded result;
    if (!std::get<DecodedFeed>(decoded).warnings.empty())
        return {{}, {}, AsBytes(std::get<DecodedFeed>(decoded).warnings.front())};
    const DecodedFeed& feed = std::get<DecodedFeed>(decoded);
    for (const std::string& datagram : feed.datagrams)
        result.datagrams << AsBytes(datagram);
    // A missing time becomes kNoArrival so that the lists can be compared as plain integers.
    for (const std::optional<std::int64_t>& arrival : feed.arrivals)
        result.arrivals << (arrival ? *arrival : kNoArrival);
    return result;
}

// Gives the decoder's strings the type of the table column, since QCOMPARE wants the same type on
// both sides.
QByteArrayList AsList(const std::vector<std::string>& list)
{
    QByteArrayList bytes;
    for (const std::string& item : list)
        bytes << AsBytes(item);
    return bytes;
}

} // namespace

class TestFeedEscapes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus _data, runs that one first and then
    // the test once per row. Renaming one without the other leaves QFETCH with no data to fetch.
    void decodesEscapes_data();
    void decodesEscapes();
    void refusesBrokenEscapes_data();
    void refusesBrokenEscapes();
    void encodedLineDecodesToTheSameBytes_data();
    void encodedLineDecodesToTheSameBytes();
    void splitsFeedTextIntoDatagrams_data();
    void splitsFeedTextIntoDatagrams();
    void feedTextErrorsNameTheLine_data();
    void feedTextErrorsNameTheLine();
    void recordingSkipsWhatItCannotUse_data();
    void recordingSkipsWhatItCannotUse();
    void recordingGivesDatagramsAndArrivals_data();
    void recordingGivesDatagramsAndArrivals();
    void recordingReadsBackByteForByte_data();
    void recordingReadsBackByteForByte();
};

void TestFeedEscapes::decodesEscapes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("plain text") << QByteArray("/M80 A /Q04 B") << QByteArray("/M80 A /Q04 B");
    QTest::newRow("carriage return") << QByteArray("a\\rb") << QByteArray("a\rb");
    QTest::newRow("line feed") << QByteArray("a\\nb") << QByteArray("a\nb");
    QTest::newRow("tab") << QByteArray("a\\tb") << QByteArray("a\tb");
    // The length is spelled out because QByteArray would otherwise stop at the NUL and hold just
    // the a.
    QTest::newRow("NUL") << QByteArray("a\\0b") << QByteArray("a\0b", 3);
    // The literal is split since "\012" in C++ is a single octal escape, a line feed. The decoder
    // takes \0 as a complete escape, so the result is three bytes: NUL, '1', '2'.
    QTest::newRow("NUL then digits stays one byte") << QByteArray("\\012")
                                                    << QByteArray("\0"
                                                                  "12",
                                                                  3);
    QTest::newRow("backslash") << QByteArray("a\\\\b") << QByteArray("a\\b");
    // The first backslash takes the second, and the n is left as plain text instead of making a
    // line feed.
    QTest::newRow("backslash before n") << QByteArray("\\\\n") << QByteArray("\\n");
    QTest::newRow("hex upper case") << QByteArray("\\x4A") << QByteArray("J");
    QTest::newRow("hex lower case") << QByteArray("\\x4a") << QByteArray("J");
    QTest::newRow("hex NUL") << QByteArray("\\x00") << QByteArray("\0", 1);
    QTest::newRow("hex high byte") << QByteArray("\\xFF\\x80") << QByteArray("\xFF\x80");
    // 0x41 is 'A'; the 4 after it is ordinary text.
    QTest::newRow("hex takes two digits only") << QByteArray("\\x414") << QByteArray("A4");
    QTest::newRow("escapes side by side") << QByteArray("\\r\\n\\r\\n") << QByteArray("\r\n\r\n");
    // The escape decoder by itself lets these raw control bytes through; a raw byte 0 in a
    // recording is refused, see recordingSkipsWhatItCannotUse.
    QTest::newRow("raw control bytes pass") << QByteArray("a\tb\x01") << QByteArray("a\tb\x01");
}

void TestFeedEscapes::decodesEscapes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, bytes);

    std::string error;
    const std::optional<std::string> decoded = DecodeEscapes(AsView(line), error);
    QVERIFY2(decoded, error.c_str());
    QCOMPARE(AsBytes(*decoded), bytes);
}

// The column is counted from 1 in the escaped line and points at the backslash that opens the
// broken escape, not at the character that spoils it: \x1Z is reported at column 1 though the Z is
// the fourth character. In \n\y the good escape takes columns 1 and 2, hence column 3.
void TestFeedEscapes::refusesBrokenEscapes_data()
{
    QTest::addColumn<QByteArray>("line");
    // QString and not QByteArray, because Qt Test stores a string literal streamed into a row as a
    // QString.
    QTest::addColumn<QString>("column");

    QTest::newRow("lone backslash at the end") << QByteArray("abc\\") << "column 4";
    QTest::newRow("unknown letter") << QByteArray("a\\qb") << "column 2";
    QTest::newRow("upper-case N") << QByteArray("\\N") << "column 1";
    QTest::newRow("digit other than 0") << QByteArray("\\1") << "column 1";
    QTest::newRow("hex without digits") << QByteArray("ab\\x") << "column 3";
    QTest::newRow("hex with one digit") << QByteArray("\\x4") << "column 1";
    QTest::newRow("hex with a non-digit") << QByteArray("\\xG1") << "column 1";
    QTest::newRow("second hex digit wrong") << QByteArray("\\x1Z") << "column 1";
    QTest::newRow("after a good escape") << QByteArray("\\n\\y") << "column 3";
}

void TestFeedEscapes::refusesBrokenEscapes()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, column);

    std::string error;
    QVERIFY(!DecodeEscapes(AsView(line), error));
    // The colon keeps "column 1" from matching a message about column 12.
    QVERIFY2(QString::fromStdString(error).startsWith(column + ":"), error.c_str());
}

void TestFeedEscapes::encodedLineDecodesToTheSameBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray everyByte;
    // The counter is an int, as an unsigned char would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    QTest::newRow("every byte value") << everyByte;

    // The seed is fixed and the C++ standard defines this generator's output, so a failure comes
    // back with the same bytes on the next run.
    std::mt19937 generator(20240514);
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random += static_cast<char>(generator() & 0xFF);
    QTest::newRow("random bytes") << random;
    // These bytes look like escapes already. The encoder has to escape their backslashes, or \x41
    // would come back as the letter A.
    QTest::newRow("backslashes and letters") << QByteArray("\\x41\\n\\\\0");
    // Eight bytes a step: an escape at each place of a word, and at its edges.
    for (const char special : {'\\', '\x7f', '\x1f', '\x80', '\0'})
        for (int at : {0, 7, 8, 15, 16, 17})
            QTest::newRow(qPrintable(
                QStringLiteral("byte %1 at %2").arg(int(static_cast<unsigned char>(special))).arg(at)))
                << (QByteArray(at, ' ') + special + QByteArray(20, '~'));
    QTest::newRow("empty") << QByteArray();
}

// Encodes, checks the characters of the line, then decodes. The range check works for either
// signedness of char: byte 0x80 is -128 and fails the lower bound, or 128 and fails the upper one.
void TestFeedEscapes::encodedLineDecodesToTheSameBytes()
{
    QFETCH(QByteArray, bytes);

    const std::string line = EncodeEscapes(AsView(bytes));
    // One line of printable ASCII, as a recording's reader expects every datagram line to be.
    QVERIFY2(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
             "an encoded datagram must be one line of printable ASCII");
    std::string error;
    const std::optional<std::string> decoded = DecodeEscapes(line, error);
    QVERIFY2(decoded, error.c_str());
    QCOMPARE(AsBytes(*decoded), bytes);
}

// A line feed ends a line rather than separating two, so "a\nb\n" has two datagrams, "\n" has one
// empty datagram and an empty text has none.
void TestFeedEscapes::splitsFeedTextIntoDatagrams_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("datagrams");

    QTest::newRow("empty file") << QByteArray("") << QByteArrayList{};
    QTest::newRow("one line without LF") << QByteArray("a") << QByteArrayList{"a"};
    QTest::newRow("final LF adds nothing") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"};
    QTest::newRow("CR LF line ends") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("empty lines are empty datagrams") << QByteArray("\n\na\n") << QByteArrayList{"", "", "a"};
    QTest::newRow("lone LF line") << QByteArray("\n") << QByteArrayList{""};
    // The raw CR LF is the line end; the CR written as an escape belongs to the datagram.
    // Stripping a CR after decoding instead of before would risk losing it.
    QTest::newRow("escaped CR before the line end stays") << QByteArray("a\\r\r\n") << QByteArrayList{"a\r"};
    QTest::newRow("CR inside a line stays") << QByteArray("a\rb\n") << QByteArrayList{"a\rb"};
    QTest::newRow("escapes decoded per line") << QByteArray("x\\ny\n\\t\n") << QByteArrayList{"x\ny", "\t"};
    // This size is still accepted; feedTextErrorsNameTheLine has the row that is one byte longer.
    QTest::newRow("the longest datagram fits")
        << QByteArray(65507, 'x') << QByteArrayList{QByteArray(65507, 'x')};
}

void TestFeedEscapes::splitsFeedTextIntoDatagrams()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, datagrams);

    const Decoded decoded = Decode(AsView(text));
    QVERIFY2(decoded.error.isEmpty(), decoded.error.constData());
    QCOMPARE(decoded.datagrams, datagrams);
    // Even without arrival lines the decoder gives one entry per datagram, so both lists can be
    // walked by the same index.
    QCOMPARE(decoded.arrivals, QList<qint64>(datagrams.size(), kNoArrival));
}

// These texts open with a plain datagram line, not with a \# or \@ line as in
// recordingSkipsWhatItCannotUse. For a bad escape the message names line and column; for a line
// that is unfit as a whole, just the line.
void TestFeedEscapes::feedTextErrorsNameTheLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("where");

    QTest::newRow("bad escape on line 3") << QByteArray("a\nb\nc\\q\n") << "line 3, column 2:";
    // The missing final LF is no complaint here: the last line is decoded like the others, and its
    // escape is what gets reported.
    QTest::newRow("bad escape on the last line without LF") << QByteArray("ok\n\\x") << "line 2, column 1:";
    QTest::newRow("line longer than a datagram")
        << (QByteArray("ok\n") + QByteArray(65508, 'x')) << "line 2: 65508 bytes";
    // The \@ marks an arrival line even with no blank after it, so the complaint is about its form
    // and not about an unknown escape.
    QTest::newRow("arrival time without a blank before it")
        << QByteArray("ok\n\\@2026-12-15T16:00:01.123456Z 127.0.0.1:1\nok\n")
        << "line 2: malformed arrival line";
    // The date is refused, not rolled over into March.
    QTest::newRow("arrival on a day that does not exist")
        << QByteArray("a\nb\n\\@ 2026-02-30T16:00:01.123456Z 127.0.0.1:1\nc\n")
        << "line 3: malformed arrival line";
}

// Each text opens with a \# or \@ line, and damage in it costs the affected line and a warning
// instead of the whole text. The warnings column holds the beginnings of the messages, in line
// order.
void TestFeedEscapes::recordingSkipsWhatItCannotUse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QByteArrayList>("warnings");

    const QByteArray arrival = "\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n";
    const QByteArray start = "\\# dravik-demo recording\n" + arrival + "first\n";
    // Without its line end, sec cannot be told from a complete datagram, so it is dropped although
    // it would decode.
    QTest::newRow("torn in a datagram line") << start + arrival + "sec" << QByteArrayList{"first"}
                                             << QByteArrayList{"line 5: the last line has no line end"};
    // The missing line end is reported, not the half-written escape before it.
    QTest::newRow("torn in an escape") << start + arrival + "a\\x4" << QByteArrayList{"first"}
                                       << QByteArrayList{"line 5: the last line has no line end"};
    QTest::newRow("torn in an arrival line") << start + "\\@ 2026-12-15T16:0" << QByteArrayList{"first"}
                                             << QByteArrayList{"line 4: the last line has no line end"};
    QTest::newRow("whole but for its line end") << start + arrival + "second" << QByteArrayList{"first"}
                                                << QByteArrayList{"line 5: the last line has no line end"};
    // Nothing usable remains, yet the result is a feed with no datagrams and not an error.
    QTest::newRow("torn first line") << QByteArray("\\# dravik-demo rec") << QByteArrayList{}
                                     << QByteArrayList{"line 1: the last line has no line end"};
    // A malformed arrival line does not take the datagram after it along.
    QTest::newRow("arrival line without a time") << QByteArray("\\@\nok\n") << QByteArrayList{"ok"}
                                                 << QByteArrayList{"line 1: malformed arrival line"};
    QTest::newRow("arrival time in seconds")
        << QByteArray("\\# note\n\\@ 2026-12-15T16:00:01Z 127.0.0.1:1\nok\n") << QByteArrayList{"ok"}
        << QByteArrayList{"line 2: malformed arrival line"};
    QTest::newRow("arrival at hour 24")
        << QByteArray("\\@ 2026-12-15T24:00:00.000000Z 127.0.0.1:1\r\nok\r\n") << QByteArrayList{"ok"}
        << QByteArrayList{"line 1: malformed arrival line"};
    QTest::newRow("bad escape, the rest replays")
        << start + arrival + "ok\\q\n" + arrival + "third\n"
        << QByteArrayList{"first", "third"} << QByteArrayList{"line 5, column 3: unknown escape"};
    // Three raw NULs give one warning, at the first of them. The explicit length keeps QByteArray
    // from ending before them.
    QTest::newRow("raw bytes no recording holds")
        << start + QByteArray("\0\0\0\n", 4) + arrival + "third\n"
        << QByteArrayList{"first", "third"} << QByteArrayList{"line 4, column 1: byte 0"};
    QTest::newRow("damaged and torn") << start + "x\\\n" + arrival + "a\\x4" << QByteArrayList{"first"}
                                      << QByteArrayList{"line 4, column 2:", "line 6: the last line"};
}

// Calls DecodeFeedText directly, since Decode would drop the datagrams as soon as there is a
// warning.
void TestFeedEscapes::recordingSkipsWhatItCannotUse()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, warnings);

    const auto decoded = DecodeFeedText(AsView(text));
    // This has to come before std::get, which throws if the variant holds an error.
    QVERIFY(std::holds_alternative<DecodedFeed>(decoded));
    const DecodedFeed& feed = std::get<DecodedFeed>(decoded);
    QCOMPARE(AsList(feed.datagrams), datagrams);
    // A failed QCOMPARE leaves the function, so the loop below stays within feed.warnings.
    QCOMPARE(qsizetype(feed.warnings.size()), warnings.size());
    for (qsizetype i = 0; i < warnings.size(); ++i)
        QVERIFY2(AsBytes(feed.warnings[std::size_t(i)]).startsWith(warnings[i]) &&
                     feed.warnings[std::size_t(i)].ends_with("; skipped"),
                 feed.warnings[std::size_t(i)].c_str());
}

// An arrival time waits for the next datagram line and is used up by it; notes in between do not
// disturb it.
void TestFeedEscapes::recordingGivesDatagramsAndArrivals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<QList<qint64>>("arrivals");

    // The blank line is an empty datagram and takes the second arrival, .423456 - .123456 = 300000
    // microseconds after the first. The third comes 1.000001 s after the first, hence 1000001. The
    // note about 12 datagrams adds nothing to either list.
    QTest::newRow("recording") << QByteArray(
                                      "\\# dravik-demo recording; replay it with: dravik-feed --file x.feed\n"
                                      "\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:40000\n"
                                      "/M80 a\n"
                                      "\\@ 2026-12-15T16:00:01.423456Z [::1]:40000\n"
                                      "\n"
                                      "\\# 12 datagrams could not be kept: No space left on device\n"
                                      "\\@ 2026-12-15T16:00:02.123457Z 10.0.0.7:5000\n"
                                      "x\\0y\n")
                               << QByteArrayList{"/M80 a", "", QByteArray("x\0y", 3)}
                               << QList<qint64>{kFirstArrival, kFirstArrival + 300000,
                                                kFirstArrival + 1000001};
    QTest::newRow("CR LF line ends")
        << QByteArray("\\# note\r\n\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\r\na\\r\r\n")
        << QByteArrayList{"a\r"} << QList<qint64>{kFirstArrival};
    QTest::newRow("arrival without a sender") << QByteArray("\\@ 2026-12-15T16:00:01.123456Z\na\n")
                                              << QByteArrayList{"a"} << QList<qint64>{kFirstArrival};
    QTest::newRow("note between an arrival and its datagram")
        << QByteArray("\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n\\# note\na\n") << QByteArrayList{"a"}
        << QList<qint64>{kFirstArrival};
    // The datagram b uses up the time, so c gets none rather than inheriting it.
    QTest::newRow("datagrams without arrival lines among those with")
        << QByteArray("a\n\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\nb\nc\n")
        << QByteArrayList{"a", "b", "c"} << QList<qint64>{kNoArrival, kFirstArrival, kNoArrival};
    QTest::newRow("of two arrival lines in a row the later one counts")
        << QByteArray("\\@ 2026-12-15T16:00:00.000000Z 127.0.0.1:1\n"
                      "\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n"
                      "a\n")
        << QByteArrayList{"a"} << QList<qint64>{kFirstArrival};
    // The left-over time is dropped without a warning, which Decode would have turned into an
    // error.
    QTest::newRow("arrival line at the end without its datagram")
        << QByteArray("a\n\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n") << QByteArrayList{"a"}
        << QList<qint64>{kNoArrival};
    // Unlike \@, the \# needs neither a blank nor any text after it.
    QTest::newRow("notes only") << QByteArray("\\# one\n\\#\n\\#two\n") << QByteArrayList{}
                                << QList<qint64>{};
    // The doubled backslash decodes to one. This is how a datagram that itself begins with \@ or
    // \# can stand in a feed.
    QTest::newRow("escaped backslash before @ and # is a datagram")
        << QByteArray("\\\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1\n\\\\# note\n")
        << QByteArrayList{"\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1", "\\# note"}
        << QList<qint64>{kNoArrival, kNoArrival};
    QTest::newRow("@ and # without a backslash are datagrams")
        << QByteArray("@ 2026-12-15T16:00:01.123456Z\n# note\n")
        << QByteArrayList{"@ 2026-12-15T16:00:01.123456Z", "# note"} << QList<qint64>{kNoArrival, kNoArrival};
}

void TestFeedEscapes::recordingGivesDatagramsAndArrivals()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QList<qint64>, arrivals);

    const Decoded decoded = Decode(AsView(text));
    QVERIFY2(decoded.error.isEmpty(), decoded.error.constData());
    QCOMPARE(decoded.datagrams, datagrams);
    QCOMPARE(decoded.arrivals, arrivals);
}

void TestFeedEscapes::recordingReadsBackByteForByte_data()
{
    QTest::addColumn<QByteArrayList>("datagrams");

    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    // 7 and 256 share no factor, so the pattern runs through the 256 byte values once per 256
    // steps, four times in all; i = 37 gives 259, stored as 3.
    QByteArray monitorsBuffer(1024, '\0');
    for (qsizetype i = 0; i < monitorsBuffer.size(); ++i)
        monitorsBuffer[i] = static_cast<char>((i * 7) & 0xFF);

    QTest::newRow("every byte value") << QByteArrayList{everyByte};
    QTest::newRow("empty datagrams") << QByteArrayList{"", "a", ""};
    QTest::newRow("line breaks, NUL and backslashes")
        << QByteArrayList{"\r", "\n", "\r\n", QByteArray("\0", 1), "\\", "a\\r\\n\\x41"};
    // Their leading backslash has to be escaped on writing, or they would be read back as arrival
    // lines and notes and vanish from the list.
    QTest::newRow("what looks like arrival and note lines")
        << QByteArrayList{"\\@ 2026-12-15T16:00:01.123456Z 127.0.0.1:1", "\\# note", "\\@", "\\#"};
    // Two equal datagrams in a row must stay two.
    QTest::newRow("1024 bytes") << QByteArrayList{monitorsBuffer, monitorsBuffer};
    // A backslash takes at least two characters when escaped, so this line is at least 131014
    // characters long. It still has to read back, so the size limit must count decoded bytes and
    // not line length.
    QTest::newRow("the longest datagram") << QByteArrayList{QByteArray(65507, '\\')};
}

void TestFeedEscapes::recordingReadsBackByteForByte()
{
    QFETCH(QByteArrayList, datagrams);

    QList<qint64> arrivals;
    // Times 1500 microseconds apart differ from datagram to datagram, so one attached to the wrong
    // datagram shows up; the third gets kFirstArrival + 3000.
    for (qsizetype i = 0; i < datagrams.size(); ++i)
        arrivals << kFirstArrival + i * 1500;
    const std::string text = RecordingText(datagrams, arrivals, "[::1]:40000");

    const Decoded decoded = Decode(text);
    QVERIFY2(decoded.error.isEmpty(), decoded.error.constData());
    QCOMPARE(decoded.datagrams, datagrams);
    QCOMPARE(decoded.arrivals, arrivals);
}

// Compares the start of the message and leaves the rest of its wording free. A text that decodes
// without complaint has an empty error and fails the test.
void TestFeedEscapes::feedTextErrorsNameTheLine()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, where);

    const Decoded decoded = Decode(AsView(text));
    QVERIFY2(decoded.error.startsWith(where.toUtf8()), decoded.error.constData());
}

QTEST_APPLESS_MAIN(TestFeedEscapes)
#include "tst_feed_escapes.moc"
