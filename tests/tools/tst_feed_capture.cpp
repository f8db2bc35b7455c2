// dravik-feed --pcap against real captures: made by the real tcpdump on loopback, inside a network
// namespace the test makes for itself with only loopback in it, then replayed to a socket of the test;
// and pcap files of every link type the sender reads, through libpcap as the program reads them.

#include "feed/FeedEscapes.h"
#include "tests/tools/CraftedPackets.h"
#include "tests/tools/FeedBytes.h"
#include "tests/tools/LoopbackReceiver.h"
#include "tools/sender/FeedFile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

using namespace crafted;

namespace {

// Bounds for a broken run, not expectations of speed.
constexpr int kDatagramWaitMs = 10000;
constexpr int kProgramWaitMs = 60000;
constexpr qint64 kStart = 1797350401123456;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Finish(QProcess& program)
{
    if (!program.waitForFinished(kProgramWaitMs))
        program.kill();
    program.waitForFinished(kProgramWaitMs);
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

Run RunFeed(const QStringList& arguments)
{
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    return Finish(program);
}

QString SystemTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return path;
}

bool RunIp(const QStringList& arguments, QString& output)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(SystemTool("ip"), arguments);
    const bool finished = ip.waitForFinished(kProgramWaitMs);
    output = "ip " + arguments.join(' ') + ": " + QString::fromLocal8Bit(ip.readAll());
    return finished && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

bool WriteFile(QTemporaryFile& file, const QByteArray& bytes)
{
    if (!file.open() || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return true;
}

// The datagrams as a feed file for the sender to send.
QByteArray FeedText(const QByteArrayList& datagrams)
{
    QByteArray text;
    for (const QByteArray& datagram : datagrams)
        text += AsBytes(feed::EncodeEscapes(AsView(datagram))) + '\n';
    return text;
}

QByteArrayList Listed(const QByteArray& out)
{
    QByteArrayList list;
    const auto decoded = sender::DecodeFeedText(AsView(out));
    if (const auto* feed = std::get_if<sender::DecodedFeed>(&decoded))
        for (const std::string& datagram : feed->datagrams)
            list << AsBytes(datagram);
    return list;
}

// Bytes that a capture must carry through unchanged, the largest a datagram can be among them.
QByteArrayList AwkwardDatagrams()
{
    QByteArray every(1024, '\0');
    for (qsizetype i = 0; i < every.size(); ++i)
        every[i] = char(i % 256);
    return {"", every, QByteArray("\0\xFF\0\xFF", 4), Pattern(65507), "/M80 last"};
}

// tcpdump writing what it captures on one interface to a file, started and stopped as a person would.
class Tcpdump {
public:
    // Until it says it is listening: what is sent after that is in the capture.
    bool Start(const QString& file, const QStringList& options, QString& error)
    {
        // --print with -l: a line per packet as it is written (-U), so the test knows when it has all. A
        // buffer of 64 MiB holds every test's traffic however far behind tcpdump falls. As root, the
        // Debian build would write as the user tcpdump, which may not write into the test's folder.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(SystemTool("tcpdump"), QStringList{"-Z", "root", "-B", "65536", "-n", "-U",
                                                          "--immediate-mode", "--print", "-l", "-w", file} +
                                                  options);
        if (!WaitFor("listening on", kProgramWaitMs)) {
            error = "tcpdump did not start listening: " + QString::fromLocal8Bit(said_);
            return false;
        }
        return true;
    }

    // Until tcpdump has printed a packet whose line holds `text`.
    bool WaitForPacket(const QByteArray& text) { return WaitFor(text, kDatagramWaitMs); }

    // SIGINT, as Ctrl-C stops it; true when it wrote its file, ended in order and lost nothing.
    bool Stop(QString& report)
    {
        ::kill(pid_t(process_.processId()), SIGINT);
        const bool ended = process_.waitForFinished(kProgramWaitMs);
        said_ += process_.readAll();
        report = QString::fromLocal8Bit(said_);
        return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 &&
               said_.contains("\n0 packets dropped by kernel");
    }

private:
    bool WaitFor(const QByteArray& text, int waitMs)
    {
        while (!said_.contains(text)) {
            if (!process_.waitForReadyRead(waitMs))
                return false;
            said_ += process_.readAll();
        }
        return true;
    }

    QProcess process_;
    QByteArray said_;
};

} // namespace

class TestFeedCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void replaysWhatTcpdumpCaptured_data();
    void replaysWhatTcpdumpCaptured();
    void readsEveryLinkType_data();
    void readsEveryLinkType();
    void goesRoundFromAFileOrStandardInput_data();
    void goesRoundFromAFileOrStandardInput();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void timedReplayKeepsTheCaptureSpacing();
};

void TestFeedCapture::initTestCase()
{
    QVERIFY2(
        ::unshare(CLONE_NEWNET) == 0,
        qPrintable(QString("the captures are made in a network namespace of the test's own, which it may "
                           "not make here (%1): run the test as root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    QVERIFY2(!SystemTool("ip").isEmpty(), "iproute2's ip is missing; scripts/install-deps.sh installs it");
    QVERIFY2(!SystemTool("tcpdump").isEmpty(), "tcpdump is missing; scripts/install-deps.sh installs it");
    QString output;
    QVERIFY2(RunIp({"link", "set", "lo", "up"}, output), qPrintable(output));
}

void TestFeedCapture::cleanup()
{
    QString output;
    QVERIFY2(RunIp({"link", "set", "lo", "mtu", "65536"}, output), qPrintable(output));
}

void TestFeedCapture::replaysWhatTcpdumpCaptured_data()
{
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<int>("mtu"); // loopback's, while capturing; 0 leaves it
    QTest::addColumn<QStringList>("tcpdumpOptions");
    QTest::addColumn<QByteArrayList>("datagrams");      // sent to the listening port
    QTest::addColumn<QByteArrayList>("otherDatagrams"); // sent to another port
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArrayList>("replayed"); // beside the last datagram, which tells tcpdump is done
    QTest::addColumn<QString>("skipped");

    // A filter on ports sees only the first fragment of a fragmented IPv4 datagram, and no fragment of an
    // IPv6 one: captures of fragments take everything, which in the test's namespace is its own traffic.
    const QStringList listeningPort{"-i", "lo", "udp", "port", "PORT"};
    const QStringList everything{"-i", "lo"};
    const QByteArrayList awkward = AwkwardDatagrams();
    const QByteArrayList large{Pattern(3000, 1), "small", Pattern(65507, 2), Pattern(1233, 3)};
    const QByteArrayList none;

    QTest::newRow("IPv4") << false << 0 << listeningPort << awkward << none << "" << awkward << "nothing";
    // The largest datagram goes over loopback's MTU of 65536 in IPv6, and so in two fragments.
    QTest::newRow("IPv6") << true << 0 << everything << awkward << none << "" << awkward << "nothing";
    QTest::newRow("IPv4, fragmented over a 1280-byte MTU")
        << false << 1280 << everything << large << none << "" << large << "nothing";
    QTest::newRow("IPv6, fragmented over a 1280-byte MTU")
        << true << 1280 << everything << large << none << "" << large << "nothing";
    QTest::newRow("every interface, Linux cooked")
        << false << 0 << QStringList{"-i", "any", "udp", "port", "PORT"} << awkward << none << "" << awkward
        << "nothing";
    QTest::newRow("IPv4, snap length 100")
        << false << 0 << QStringList{"-i", "lo", "-s", "100"} + listeningPort.mid(2)
        << QByteArrayList{"short", Pattern(1000), QByteArray(100 - 14 - 28, 'x'),
                          QByteArray(100 - 14 - 27, 'y')}
        << none << "" << QByteArrayList{"short", QByteArray(100 - 14 - 28, 'x')}
        << "2 cut short by the snap length";
    QTest::newRow("IPv6, snap length 100, fragments")
        << true << 1280 << QStringList{"-i", "lo", "-s", "100"} << QByteArrayList{"short", Pattern(3000)}
        << none << "" << QByteArrayList{"short"} << "1 cut short by the snap length";
    QTest::newRow("filter by destination port")
        << false << 0 << everything << QByteArrayList{"a", "b"} << QByteArrayList{"other", "port"}
        << "udp dst port PORT" << QByteArrayList{"a", "b"} << "2 not taken by the filter";
    QTest::newRow("filter by destination port, fragments")
        << true << 1280 << everything << large << QByteArrayList{Pattern(5000, 4), "other"}
        << "udp dst port PORT" << large << "2 not taken by the filter";
    QTest::newRow("filter by family")
        << false << 0 << everything << QByteArrayList{"a"} << QByteArrayList{"b"} << "ip6" << QByteArrayList()
        << "3 not taken by the filter";
}

void TestFeedCapture::replaysWhatTcpdumpCaptured()
{
    QFETCH(bool, ipv6);
    QFETCH(int, mtu);
    QFETCH(QStringList, tcpdumpOptions);
    QFETCH(QByteArrayList, datagrams);
    QFETCH(QByteArrayList, otherDatagrams);
    QFETCH(QString, filter);
    QFETCH(QByteArrayList, replayed);
    QFETCH(QString, skipped);

    const int family = ipv6 ? AF_INET6 : AF_INET;
    const QString host = ipv6 ? "::1" : "127.0.0.1";
    LoopbackReceiver listening(family);
    LoopbackReceiver other(family);
    LoopbackReceiver last(family);
    QVERIFY(listening.Port() != 0 && other.Port() != 0 && last.Port() != 0);
    const QString port = QString::number(listening.Port());
    QString output;
    if (mtu != 0)
        QVERIFY2(RunIp({"link", "set", "lo", "mtu", QString::number(mtu)}, output), qPrintable(output));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString capture = folder.filePath("capture.pcap");
    Tcpdump tcpdump;
    QString error;
    QVERIFY2(tcpdump.Start(capture, tcpdumpOptions.replaceInStrings("PORT", port), error), qPrintable(error));

    // The real sender sends them, as it would to the monitor.
    const auto send = [&](const QByteArrayList& list, quint16 to) {
        QTemporaryFile file;
        if (!WriteFile(file, FeedText(list)))
            return false;
        const Run run = RunFeed({"--file", file.fileName(), "--host", host, "--port", QString::number(to),
                                 "--rate", "0", "--count", QString::number(list.size())});
        return run.exitCode == 0;
    };
    QVERIFY(send(datagrams, listening.Port()));
    QVERIFY(otherDatagrams.isEmpty() || send(otherDatagrams, other.Port()));
    // tcpdump prints packets in the order it writes them: once the last is printed, all are in.
    const QByteArray lastDatagram = "the last";
    QVERIFY(last.SendTo(listening.Port(), lastDatagram));
    const QByteArray lastLine = (ipv6 ? "::1." : "127.0.0.1.") + QByteArray::number(last.Port()) + " >";
    QVERIFY2(tcpdump.WaitForPacket(lastLine), "tcpdump never printed the last datagram");
    QString report;
    QVERIFY2(tcpdump.Stop(report), qPrintable(report));

    LoopbackReceiver replay(family);
    QStringList arguments{"--pcap", capture, "--host", host, "--port", QString::number(replay.Port()),
                          "--rate", "0"};
    if (!filter.isEmpty())
        arguments << "--filter" << QString(filter).replace("PORT", port);
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    const QByteArrayList expected = filter == "ip6" ? replayed : replayed + QByteArrayList{lastDatagram};
    QByteArrayList received;
    while (received.size() < expected.size()) {
        const std::optional<QByteArray> datagram = replay.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        received << *datagram;
    }
    const Run run = Finish(program);
    QVERIFY2(received.size() == expected.size(),
             qPrintable(QString("%1 of %2 datagrams came; the sender said: %3tcpdump said: %4")
                            .arg(received.size())
                            .arg(expected.size())
                            .arg(QString::fromLocal8Bit(run.err), report)));
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(received[i] == expected[i], qPrintable(QString("datagram %1 differs").arg(i)));
    QVERIFY2(!replay.Receive(0), "no datagram beyond the captured ones");
    if (expected.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("holds no UDP datagram to send"), run.err.constData());
    } else {
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains(QByteArray::number(expected.size()) + " datagrams sent"),
                 run.err.constData());
    }
    QVERIFY2(run.err.contains(", skipped " + skipped.toUtf8() + "\n"), run.err.constData());
}

void TestFeedCapture::readsEveryLinkType_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("listed");

    const QByteArray payload = Pattern(500);
    const QByteArray v4 = IPv4(Udp(payload));
    const QByteArray v6 = IPv6(Udp("six"));
    const auto frames = [](const QByteArrayList& bytes) {
        QList<PcapFrame> list;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            list << PcapFrame{bytes[i], kStart + i, -1};
        return list;
    };
    const QByteArrayList both{payload, "six"};

    QTest::newRow("Ethernet (1)") << PcapFile(1, frames({Ethernet(v4), Ethernet(v6, 0x86DD)})) << both;
    QTest::newRow("BSD loopback (0)")
        << PcapFile(0, frames({Loopback(v4, 2, true), Loopback(v6, 30, true)})) << both;
    QTest::newRow("OpenBSD loopback (108)")
        << PcapFile(108, frames({Loopback(v4, 2, false), Loopback(v6, 24, false)})) << both;
    QTest::newRow("raw IP (101)") << PcapFile(101, frames({v4, v6})) << both;
    QTest::newRow("IPv4 (228)") << PcapFile(228, frames({v4})) << QByteArrayList{payload};
    QTest::newRow("IPv6 (229)") << PcapFile(229, frames({v6})) << QByteArrayList{"six"};
    QTest::newRow("Linux cooked (113)")
        << PcapFile(113, frames({Cooked(v4, 0x0800), Cooked(v6, 0x86DD)})) << both;
    QTest::newRow("Linux cooked v2 (276)")
        << PcapFile(276, frames({Cooked2(v4, 0x0800), Cooked2(v6, 0x86DD)})) << both;
    QTest::newRow("times in nanoseconds") << PcapFile(101, frames({v4, v6}), true) << both;
    QList<PcapFrame> cut = frames({v4, v6, v4});
    cut[0].snap = 100;
    QTest::newRow("cut frames skipped") << PcapFile(101, cut) << QByteArrayList{"six", payload};
}

void TestFeedCapture::readsEveryLinkType()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, listed);

    QTemporaryFile capture;
    QVERIFY(WriteFile(capture, file));
    const Run run = RunFeed({"--pcap", capture.fileName(), "--list"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Listed(run.out), listed);
}

void TestFeedCapture::goesRoundFromAFileOrStandardInput_data()
{
    QTest::addColumn<bool>("standardInput");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<QByteArray>("saying");

    // Standard input is read as it comes for one round, and from a copy for more; a capture is read
    // again from its start for each round, its frames and skips told once.
    const QByteArrayList once{"a", "", "c"};
    const QByteArrayList five{"a", "", "c", "a", ""};
    const QByteArray note = ": 4 frames, skipped 1 not UDP\n";
    QTest::newRow("file, once") << false << QStringList{} << once << note;
    QTest::newRow("file, rounds") << false << QStringList{"--count", "5"} << five << note;
    QTest::newRow("standard input, once") << true << QStringList{} << once << note;
    QTest::newRow("standard input, rounds") << true << QStringList{"--count", "5"} << five << note;
    QTest::newRow("rounds of what a filter takes")
        << true << QStringList{"--filter", "ip6", "--count", "3"} << QByteArrayList{"", "", ""}
        << QByteArray(": 4 frames, skipped 3 not taken by the filter\n");
}

void TestFeedCapture::goesRoundFromAFileOrStandardInput()
{
    QFETCH(bool, standardInput);
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, listed);
    QFETCH(QByteArray, saying);

    const QByteArray file = PcapFile(101, {{IPv4(Udp("a")), kStart, -1},
                                           {IPv4(QByteArray(20, '\0'), {6}), kStart + 1, -1},
                                           {IPv6(Udp("")), kStart + 2, -1},
                                           {IPv4(Udp("c")), kStart + 3, -1}});
    QTemporaryFile capture;
    QVERIFY(WriteFile(capture, file));
    QProcess program;
    if (standardInput)
        program.setStandardInputFile(capture.fileName());
    program.start(DRAVIK_FEED_PROGRAM,
                  QStringList{"--pcap", standardInput ? "-" : capture.fileName(), "--list"} + options);
    const Run run = Finish(program);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Listed(run.out), listed);
    QVERIFY2(run.err.contains(QByteArray::number(listed.size()) + " datagrams listed"), run.err.constData());
    QVERIFY2(run.err.contains(saying), run.err.constData());
}

void TestFeedCapture::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("saying");

    const QByteArray udp = PcapFile(101, {{IPv4(Udp("a")), kStart, -1}});
    QTest::newRow("no such file") << QByteArray() << QStringList() << 1
                                  << QByteArray("/nonexistent/capture.pcap: No such file or directory\n");
    QTest::newRow("not a capture") << QByteArray("a\nb\n") << QStringList() << 1
                                   << QByteArray(": unknown file format\n");
    QTest::newRow("a link type it does not read")
        << PcapFile(105, {{QByteArray(40, '\0'), kStart, -1}}) << QStringList() << 1
        << QByteArray(": its frames are of link type IEEE802_11, which the sender does not read");
    QTest::newRow("no UDP in it") << PcapFile(101, {{IPv4(QByteArray(20, '\0'), {6}), kStart, -1}})
                                  << QStringList() << 1 << QByteArray(": holds no UDP datagram to send; ");
    QTest::newRow("a filter that does not compile")
        << udp << QStringList{"--filter", "udp dst prot 5555"} << 2
        << QByteArray("dravik-feed: --filter 'udp dst prot 5555': ");
    QTest::newRow("a filter for another link type")
        << udp << QStringList{"--filter", "ether host 1:2:3:4:5:6"} << 2
        << QByteArray("--filter 'ether host");
    QTest::newRow("cut off within a packet")
        << PcapFile(101, {{IPv4(Udp("a")), kStart, -1}, {IPv4(Udp("b")), kStart + 1, -1}}).chopped(3)
        << QStringList{"--list"} << 0 << QByteArray("; the datagrams before it are sent\n");
}

void TestFeedCapture::refusesWhatItCannotRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, saying);

    QTemporaryFile capture;
    QString path = "/nonexistent/capture.pcap";
    if (!file.isNull()) {
        QVERIFY(WriteFile(capture, file));
        path = capture.fileName();
    }
    const Run run = RunFeed(QStringList{"--pcap", path, "--port", "9"} + options);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(saying), run.err.constData());
    // Said in one line, as the other faults are.
    if (exitCode != 0)
        QCOMPARE(run.err.count('\n'), 1);
}

void TestFeedCapture::timedReplayKeepsTheCaptureSpacing()
{
    // 300 ms apart, 600 ms in all, whatever the capture's own clock said.
    const QByteArray file = PcapFile(101, {{IPv4(Udp("a")), kStart, -1},
                                           {IPv6(Udp("b")), kStart + 300'000, -1},
                                           {IPv4(Udp("c")), kStart + 600'000, -1}});
    QTemporaryFile capture;
    QVERIFY(WriteFile(capture, file));
    LoopbackReceiver receiver;
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM,
                  {"--pcap", capture.fileName(), "--timed", "--port", QString::number(receiver.Port())});
    QByteArrayList received;
    QElapsedTimer sinceFirst;
    while (received.size() < 3) {
        const std::optional<QByteArray> datagram = receiver.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        if (received.isEmpty())
            sinceFirst.start();
        received << *datagram;
    }
    const qint64 spreadMs = sinceFirst.elapsed();
    const Run run = Finish(program);
    QCOMPARE(received, (QByteArrayList{"a", "b", "c"}));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(spreadMs >= 500, qPrintable(QString("%1 ms from first to last").arg(spreadMs)));
}

QTEST_APPLESS_MAIN(TestFeedCapture)
#include "tst_feed_capture.moc"
