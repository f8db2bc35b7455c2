#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "tests/tools/FeedBytes.h"
#include "tests/tools/FeedRecordings.h"
#include "tests/tools/LoopbackReceiver.h"
#include "tools/sender/FeedFile.h"
#include "tools/sender/FeedSource.h"
#include "tools/sender/Generators.h"
#include "tools/sender/SampleFeed.h"
#include "tools/sender/UdpSender.h"

#include <QtTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sender;

namespace {

// Bounds for a broken run, not expectations of speed.
constexpr int kDatagramWaitMs = 10000;
constexpr int kProgramWaitMs = 60000;

// A bare system (no /etc/hosts, no network) has no name for loopback; the rows sent by name need one.
bool NameUnknownHere(const QString& host)
{
    // Just this one name is looked up. Numeric addresses need no resolver, so rows that use them
    // are not skipped on this ground.
    if (host != QLatin1String("localhost"))
        return false;
    addrinfo* found = nullptr;
    // Filled by position: no flags, IPv4, datagram sockets, zeros for the rest. A system that
    // knows the name by an IPv6 address alone therefore counts as not knowing it, which fits the
    // rows, as they expect 127.0.0.1.
    const addrinfo hints{0, AF_INET, SOCK_DGRAM, 0, 0, nullptr, nullptr, nullptr};
    const int result = ::getaddrinfo("localhost", nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    // getaddrinfo gives 0 on success and an error code otherwise, so any other value means the
    // name is unknown.
    return result != 0;
}

// Puts library datagrams into the type the receiver collects, so that QCOMPARE can compare the two
// lists.
QByteArrayList AsList(const std::vector<std::string>& datagrams)
{
    QByteArrayList list;
    for (const std::string& datagram : datagrams)
        list << AsBytes(datagram);
    return list;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// May also be called for a program that has already ended, as the stop test does. The wait then
// returns false at once, kill() finds no process to act on, and the stored status and output are
// still read.
Run Finish(QProcess& program)
{
    if (!program.waitForFinished(kProgramWaitMs))
        program.kill();
    // An exit code has a meaning only after a normal exit. A crash becomes -1, which no row
    // expects.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

Run RunProgram(const QStringList& arguments)
{
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    return Finish(program);
}

// A feed file as the monitor records one, the arrivals `milliseconds` after the first.
QByteArray RecordingText(const QByteArrayList& datagrams, const QList<int>& milliseconds)
{
    QList<qint64> arrivals;
    // Arrivals count in thousandths of a millisecond. The LL keeps the product in 64 bits: an hour
    // is 3,600,000 ms, and 3,600,000,000 no longer fits a 32-bit int.
    for (const int after : milliseconds)
        arrivals << kFirstArrival + after * 1000LL;
    return AsBytes(RecordingText(datagrams, arrivals, "127.0.0.1:40000"));
}

// Writes `text` to `file` and puts its name in place of "FILE" among `arguments`.
bool UseFile(QTemporaryFile& file, const QByteArray& text, QStringList& arguments)
{
    // The size check covers both a failed write, which gives -1, and a short one.
    if (!file.open() || file.write(text) != text.size())
        return false;
    // Closing flushes the text so that the program can read it. The file stays on disk until the
    // QTemporaryFile is destroyed, so the caller must keep that object until the program has
    // ended.
    file.close();
    // Replaces the first "FILE" only. The arguments must contain one, because indexOf gives -1
    // otherwise and replace needs a valid index.
    arguments.replace(arguments.indexOf("FILE"), file.fileName());
    return true;
}

// Bytes a recording must carry through unchanged.
QByteArrayList AwkwardDatagrams()
{
    // Counts down from 255 to 0 four times over, so each of the 256 byte values occurs in it.
    QByteArray high(1024, '\0');
    for (qsizetype i = 0; i < high.size(); ++i)
        high[i] = static_cast<char>(255 - i % 256);
    // Line ends, an empty datagram, a NUL (hence the explicit length of 5), and two texts that
    // begin like an arrival line and a note line of the file format. The timed test picks `high`
    // by its index 3, so the order matters.
    return {"/M80 a\r\nb", "", QByteArray("x\0y\\\t", 5), high, "\\@ not an arrival", "\\# not a note"};
}

} // namespace

class TestFeedSender : public QObject {
    Q_OBJECT

private slots:
    void sendsDatagramsToLoopback_data();
    void sendsDatagramsToLoopback();
    void exitStatusTellsWhatWentWrong_data();
    void exitStatusTellsWhatWentWrong();
    void listedSampleFeedReadsBackAsAFile();
    void readsAFileFromStandardInput_data();
    void readsAFileFromStandardInput();
    void timedRunKeepsTheRecordedSpacing_data();
    void timedRunKeepsTheRecordedSpacing();
    void stopEndsATimedRunDuringALongQuiet();
    void destinationShowsTheAddress_data();
    void destinationShowsTheAddress();
};

void TestFeedSender::sendsDatagramsToLoopback_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("sample feed once") << "127.0.0.1" << QStringList{} << QByteArray() << AsList(SampleFeed());
    // The file gives four datagrams: the first has its escapes turned into CR and LF, the blank
    // line is an empty datagram, the CR of a CRLF line end is dropped, and the last line counts
    // although no line end follows it.
    QTest::newRow("file with escapes")
        << "127.0.0.1" << QStringList{"--file", "FILE"}
        << QByteArray("/M80 a\\r\\nb\n\nx\\0y\\\\\\t\\xFF\r\nlast")
        << QByteArrayList{"/M80 a\r\nb", "", QByteArray("x\0y\\\t\xFF", 6), "last"};
    QTest::newRow("count goes round the file")
        << "127.0.0.1" << QStringList{"--file", "FILE", "--count", "5"} << QByteArray("a\nb\n")
        << QByteArrayList{"a", "b", "a", "b", "a"};
    // Two datagrams share the arrival time 2, so equal times have to be accepted as well.
    QTest::newRow("recording") << "127.0.0.1" << QStringList{"--file", "FILE"}
                               << RecordingText(AwkwardDatagrams(), {0, 1, 2, 2, 3, 4}) << AwkwardDatagrams();
    QTest::newRow("empty datagrams") << "127.0.0.1" << QStringList{"--generate", "0", "--count", "3"}
                                     << QByteArray() << QByteArrayList{"", "", ""};

    // Must match the options of the row below. 65507 is the most an IPv4 datagram can carry: 65535
    // less 20 bytes of IP header and 8 of UDP header. With a bulletin every 2, datagrams 0 and 2
    // carry one and datagram 1 does not.
    const GenerateSettings largest{65507, true, 2};
    QTest::newRow("largest datagrams")
        << "127.0.0.1"
        << QStringList{"--generate", "65507", "--log-marker", "--bulletin-every", "2", "--count", "3"}
        << QByteArray()
        << QByteArrayList{AsBytes(GeneratedDatagram(0, largest)), AsBytes(GeneratedDatagram(1, largest)),
                          AsBytes(GeneratedDatagram(2, largest))};

    // Same size limit and seed as the row's options. The row holds only if the program and this
    // process draw the same sequence from seed 99.
    FeedSource random = FeedSource::Random({std::nullopt, 1024}, 99);
    QByteArrayList randomDatagrams;
    for (int i = 0; i < 20; ++i)
        randomDatagrams << AsBytes(random.Next());
    QTest::newRow("random with a seed")
        << "127.0.0.1" << QStringList{"--random", "--max-size", "1024", "--seed", "99", "--count", "20"}
        << QByteArray() << randomDatagrams;

    QTest::newRow("host name") << "localhost" << QStringList{"--count", "2"} << QByteArray()
                               << AsList(SampleFeed()).mid(0, 2);
    QTest::newRow("IPv6 loopback") << "::1" << QStringList{} << QByteArray() << AsList(SampleFeed());
    // The recording has six datagrams, so a count of 8 sends all of them and then the first two
    // again.
    QTest::newRow("IPv6 loopback in brackets") << "[::1]" << QStringList{"--file", "FILE", "--count", "8"}
                                               << RecordingText(AwkwardDatagrams(), {0, 1, 2, 3, 4, 5})
                                               << AwkwardDatagrams() + AwkwardDatagrams().mid(0, 2);
    QTest::newRow("largest datagram over IPv6")
        << "::1" << QStringList{"--generate", "65507", "--count", "1"} << QByteArray()
        << QByteArrayList{AsBytes(GeneratedDatagram(0, {65507, false, 0}))};
}

void TestFeedSender::sendsDatagramsToLoopback()
{
    QFETCH(QString, host);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fileText);
    QFETCH(QByteArrayList, expected);

    // The skips come before any program is started, so a system without the name or without IPv6
    // does not report a failure.
    if (NameUnknownHere(host))
        QSKIP("this system resolves no 'localhost'");
    // Among the hosts in the table, only IPv6 addresses contain a colon.
    const bool ipv6 = host.contains(':');
    LoopbackReceiver receiver(ipv6 ? AF_INET6 : AF_INET);
    if (ipv6 && receiver.Port() == 0)
        QSKIP("no IPv6 loopback here");
    QVERIFY(receiver.Port() != 0);
    QTemporaryFile file;
    // A null text means the row uses no file, whereas an empty but non-null text would still write
    // one.
    if (!fileText.isNull())
        QVERIFY(UseFile(file, fileText, arguments));
    const QString port = QString::number(receiver.Port());
    // Rate 0 sends without pauses, which keeps the rows short.
    arguments << "--host" << host << "--port" << port << "--rate"
              << "0";

    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    QByteArrayList received;
    // Ends when enough datagrams have come or when one wait passes in silence. A partial list is
    // kept, so the comparison below shows where the sequence broke off.
    while (received.size() < expected.size()) {
        const std::optional<QByteArray> datagram = receiver.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        received << *datagram;
    }
    // Waits for the exit before looking for surplus datagrams, since a program still running could
    // send one after the look. The zero wait below then sees only what is already queued.
    const Run run = Finish(program);

    QCOMPARE(received, expected);
    QVERIFY2(!receiver.Receive(0), "no datagram beyond the expected ones");
    QCOMPARE(run.exitCode, 0);
    const QByteArray summary = QByteArray::number(expected.size()) + " datagrams sent";
    QVERIFY2(run.err.contains(summary) && run.err.contains(", 0 failed"), run.err.constData());
    // The program must show the numeric address even when given "localhost", and brackets even
    // when given plain "::1". The space searched for after the port keeps port 4000 from matching
    // 40001.
    const QString destination = (ipv6 ? "[::1]:" : "127.0.0.1:") + port;
    QVERIFY2(run.err.contains(" to " + destination.toUtf8() + " "), run.err.constData());
}

// In these rows 2 goes with a command line that is refused, 1 with a file, address or interface
// that turns out unusable, and 0 with success, including recordings from which a bad line was left
// out.
void TestFeedSender::exitStatusTellsWhatWentWrong_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("saying");

    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << QByteArray("Usage: dravik-feed");
    QTest::newRow("help names --timed")
        << QStringList{"--help"} << QByteArray() << 0 << QByteArray("  --timed ");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray() << 2
                                    << QByteArray("unknown option '--bogus'");
    QTest::newRow("bad port") << QStringList{"--port", "70000"} << QByteArray() << 2 << QByteArray("--help");
    QTest::newRow("missing file") << QStringList{"--file", "/nonexistent/feed.txt"} << QByteArray() << 1
                                  << QByteArray("/nonexistent/feed.txt: No such file or directory");
    // The end of this message and of the one above is the system's own error text.
    QTest::newRow("directory as file")
        << QStringList{"--file", "/"} << QByteArray() << 1 << QByteArray("/: Is a directory");
    // The date and time are parted by a space here, where a recording has a "T". Unlike a damaged
    // datagram line in a recording, this ends the run with an error.
    QTest::newRow("malformed arrival line")
        << QStringList{"--file", "FILE"} << QByteArray("a\n\\@ 2026-12-15 16:00:01 127.0.0.1:1\nb\n") << 1
        << QByteArray(": line 2: malformed arrival line");
    QTest::newRow("torn recording sends its whole datagrams")
        << QStringList{"--file", "FILE", "--port", "9", "--rate", "0"}
        << RecordingText({"a", "b"}, {0, 1}) + "\\@ 2026-12-15T16:00:0" << 0
        << QByteArray(": line 6: the last line has no line end: cut off while being written; skipped");
    QTest::newRow("damaged recording line is passed over")
        << QStringList{"--file", "FILE", "--port", "9", "--rate", "0"}
        << RecordingText({"a", "DAMAGED", "c"}, {0, 1, 2}).replace("\nDAMAGED\n", "\nb\\q\n") << 0
        << QByteArray(": line 5, column 2: unknown escape");
    QTest::newRow("timed without arrival lines")
        << QStringList{"--file", "FILE", "--timed"} << QByteArray("\\# note\na\nb\n") << 1
        << QByteArray("holds no arrival lines");
    QTest::newRow("timed without a file")
        << QStringList{"--timed"} << QByteArray() << 2 << QByteArray("--timed goes with --file");
    // The recording itself is good, so the clash of the two options is the only reason for exit
    // code 2.
    QTest::newRow("timed with a rate") << QStringList{"--file", "FILE", "--timed", "--rate", "0"}
                                       << RecordingText({"a"}, {0}) << 2 << QByteArray("--timed and --rate");
    // The broadcast address of the loopback network, so these rows need no real network.
    QTest::newRow("broadcast without permission")
        << QStringList{"--host", "127.255.255.255", "--port", "9", "--count", "1", "--rate", "0"}
        << QByteArray() << 1 << QByteArray("needs --broadcast");
    QTest::newRow("broadcast allowed")
        << QStringList{"--host", "127.255.255.255", "--port", "9",          "--count",
                       "1",      "--rate",          "0",      "--broadcast"}
        << QByteArray() << 0 << QByteArray("1 datagrams sent");
    QTest::newRow("broadcast to IPv6") << QStringList{"--host", "::1", "--port", "9", "--broadcast"}
                                       << QByteArray() << 2 << QByteArray("IPv6 has no broadcast");
    QTest::newRow("interface of an IPv4 address")
        << QStringList{"--host", "127.0.0.1%lo", "--port", "9"} << QByteArray() << 1
        << QByteArray("goes with IPv6 addresses");
    QTest::newRow("unknown interface") << QStringList{"--host", "ff15::1234%nosuch0", "--port", "9"}
                                       << QByteArray() << 1 << QByteArray("no network interface 'nosuch0'");
    // A number counts as an interface only while the machine has one with it, as the monitor reads it.
    QTest::newRow("interface number with no interface")
        << QStringList{"--host", "fe80::1%99999", "--port", "9"} << QByteArray() << 1
        << QByteArray("no network interface '99999'");
}

void TestFeedSender::exitStatusTellsWhatWentWrong()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fileText);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, saying);

    QTemporaryFile file;
    if (!fileText.isNull())
        QVERIFY(UseFile(file, fileText, arguments));
    const Run run = RunProgram(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are searched together, so the rows do not fix which of them carries a message.
    QVERIFY2((run.out + run.err).contains(saying), (run.out + run.err).constData());
}

void TestFeedSender::listedSampleFeedReadsBackAsAFile()
{
    const Run run = RunProgram({"--list"});
    QCOMPARE(run.exitCode, 0);
    const auto decoded = DecodeFeedText(AsView(run.out));
    // Checked before std::get, which would throw if the decoder had returned its other
    // alternative.
    QVERIFY(std::holds_alternative<DecodedFeed>(decoded));
    QCOMPARE(AsList(std::get<DecodedFeed>(decoded).datagrams), AsList(SampleFeed()));
}

void TestFeedSender::readsAFileFromStandardInput_data()
{
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<QByteArray>("saying");

    // Checked whole before the first datagram goes, and gone round again, from a copy of what came.
    const QStringList discard{"--port", "9", "--rate", "0"};
    QTest::newRow("once") << QByteArray("a\nb\n") << QStringList{"--list"} << 0 << QByteArrayList{"a", "b"}
                          << QByteArray("2 datagrams listed\n");
    QTest::newRow("rounds") << QByteArray("a\nb\n") << QStringList{"--list", "--count", "5"} << 0
                            << QByteArrayList{"a", "b", "a", "b", "a"} << QByteArray("5 datagrams listed\n");
    QTest::newRow("a recording, timed rounds")
        << RecordingText({"x", "y"}, {0, 1}) << QStringList{"--timed", "--count", "3", "--port", "9"} << 0
        << QByteArrayList{} << QByteArray("3 datagrams sent");
    QTest::newRow("damaged line: nothing sent")
        << QByteArray("a\n\\@ bogus\nb\n") << discard << 1 << QByteArrayList{}
        << QByteArray("dravik-feed: standard input: line 2: ");
    QTest::newRow("timed without arrival lines")
        << QByteArray("a\n") << QStringList{"--timed", "--port", "9"} << 1 << QByteArrayList{}
        << QByteArray("dravik-feed: standard input: holds no arrival lines");
    QTest::newRow("nothing") << QByteArray() << discard << 1 << QByteArrayList{}
                             << QByteArray("dravik-feed: standard input: holds no datagrams");
}

void TestFeedSender::readsAFileFromStandardInput()
{
    QFETCH(QByteArray, fileText);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArrayList, listed);
    QFETCH(QByteArray, saying);

    QTemporaryFile file;
    QVERIFY(file.open() && file.write(fileText) == fileText.size());
    file.close();
    QProcess program;
    program.setStandardInputFile(file.fileName());
    program.start(DRAVIK_FEED_PROGRAM, QStringList{"--file", "-"} + options);
    const Run run = Finish(program);
    QCOMPARE(run.exitCode, exitCode);
    const auto decoded = DecodeFeedText(AsView(run.out));
    QVERIFY(std::holds_alternative<DecodedFeed>(decoded));
    QCOMPARE(AsList(std::get<DecodedFeed>(decoded).datagrams), listed);
    QVERIFY2(run.err.contains(saying), run.err.constData());
}

void TestFeedSender::timedRunKeepsTheRecordedSpacing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("atLeastMs"); // from the first datagram received to the last
    QTest::addColumn<int>("underMs");   // 0: no upper bound

    const QByteArrayList recorded{QByteArray("/M80 a\0b", 8), "", AwkwardDatagrams()[3]};
    // The recording spaces them 300 ms apart, 600 ms in all; rounds follow 300 ms after.
    QTest::newRow("timed") << QStringList{"--timed"} << recorded << 500 << 0;
    // Five datagrams go out at 0, 300, 600, 900 and 1200 ms. The lower bound of 1000 leaves room
    // for a first datagram that is received late, which shortens the measured spread.
    QTest::newRow("timed rounds") << QStringList{"--timed", "--count", "5"} << recorded + recorded.mid(0, 2)
                                  << 1000 << 0;
    // Stays below a single recorded gap, so keeping even one of them would fail the row.
    QTest::newRow("as fast as possible") << QStringList{"--rate", "0"} << recorded << 0 << 300;
}

void TestFeedSender::timedRunKeepsTheRecordedSpacing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, atLeastMs);
    QFETCH(int, underMs);

    LoopbackReceiver receiver;
    QVERIFY(receiver.Port() != 0);
    QTemporaryFile file;
    arguments << "--file"
              << "FILE"
              << "--port" << QString::number(receiver.Port());
    // Only the first three expected datagrams go into the file; anything beyond them has to come
    // from a second round.
    QVERIFY(UseFile(file, RecordingText(expected.mid(0, 3), {0, 300, 600}), arguments));

    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    QByteArrayList received;
    QElapsedTimer sinceFirst;
    qint64 spreadMs = 0;
    while (received.size() < expected.size()) {
        const std::optional<QByteArray> datagram = receiver.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        // The clock starts with the first datagram rather than with the process, so start-up time
        // does not count.
        if (received.isEmpty())
            sinceFirst.start();
        spreadMs = sinceFirst.elapsed();
        received << *datagram;
    }
    const Run run = Finish(program);

    QCOMPARE(received, expected);
    QCOMPARE(run.exitCode, 0);
    const QByteArray spread = QByteArray::number(spreadMs) + " ms from first to last";
    QVERIFY2(spreadMs >= atLeastMs, spread);
    if (underMs > 0)
        QVERIFY2(spreadMs < underMs, spread);
}

void TestFeedSender::stopEndsATimedRunDuringALongQuiet()
{
    LoopbackReceiver receiver;
    QVERIFY(receiver.Port() != 0);
    QStringList arguments{"--file", "FILE", "--timed", "--port", QString::number(receiver.Port())};
    QTemporaryFile file;
    QVERIFY(UseFile(file, RecordingText({"first", "an hour later"}, {0, 3600 * 1000}), arguments));

    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    // Once the first datagram is here, the program has only the hour-long gap ahead, which is
    // where the stop must reach it.
    QCOMPARE(receiver.Receive(kDatagramWaitMs), std::optional<QByteArray>("first"));
    // Sends SIGTERM on Unix. The program is expected to catch it, print its summary and exit with
    // 0; dying from the signal would give -1.
    program.terminate();
    QVERIFY2(program.waitForFinished(kDatagramWaitMs), "still waiting for the hour to pass");
    const Run run = Finish(program);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("1 datagrams sent") && run.err.contains("interrupted"), run.err.constData());
}

void TestFeedSender::destinationShowsTheAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("destination");

    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1:5555";
    QTest::newRow("host name") << "localhost"
                               << "127.0.0.1:5555";
    QTest::newRow("IPv4 multicast group") << "239.1.2.3"
                                          << "239.1.2.3:5555";
    QTest::newRow("IPv6") << "::1"
                          << "[::1]:5555";
    QTest::newRow("IPv6 in brackets") << "[::1]"
                                      << "[::1]:5555";
    // Whatever way the address is written, the destination shows its short form.
    QTest::newRow("IPv6 written long") << "0:0:0:0:0:0:0:1"
                                       << "[::1]:5555";
    QTest::newRow("IPv4 in IPv6") << "::ffff:127.0.0.1"
                                  << "[::ffff:127.0.0.1]:5555";
    QTest::newRow("IPv6 group on an interface by name") << "ff15::1234%lo"
                                                        << "[ff15::1234%lo]:5555";
    // The index of an interface can differ between machines, so it is looked up here; the
    // destination must still show the name.
    QTest::newRow("IPv6 group on an interface by number")
        << "ff15::1234%" + QString::number(if_nametoindex("lo")) << "[ff15::1234%lo]:5555";
    QTest::newRow("link-local address on an interface") << "fe80::1%lo"
                                                        << "[fe80::1%lo]:5555";
}

void TestFeedSender::destinationShowsTheAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, destination);
    if (NameUnknownHere(host))
        QSKIP("this system resolves no 'localhost'");

    // Opens the socket only; nothing is sent.
    std::string error;
    const std::unique_ptr<UdpSender> sender = UdpSender::Open(host.toStdString(), 5555, false, error);
    QVERIFY2(sender, error.c_str());
    QCOMPARE(QString::fromStdString(sender->Destination()), destination);
}

// Creates no application object. The tests use QProcess through its blocking waits alone, which
// need no event loop.
QTEST_APPLESS_MAIN(TestFeedSender)
#include "tst_feed_sender.moc"
