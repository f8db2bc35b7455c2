// The pcapng writer's captures as the tools people read captures with see them: tshark gives back every
// payload byte for byte with its ports, time, comments and drops, and finds every checksum good;
// tcpdump and capinfos read the files without an error.

#include "capture/PcapngWriter.h"
#include "capture/UdpPacket.h"
#include "tests/capture/CaptureTools.h"
#include "tests/capture/PcapngFiles.h"

#include <QtTest>

#include <fstream>
#include <sstream>

namespace {

using namespace capturetools;

// tshark's fields for each packet, in this order.
const QStringList kFields{"frame.interface_id", "frame.time_epoch", "ip.src",
                          "ipv6.src",           "ip.dst",           "ipv6.dst",
                          "udp.srcport",        "udp.dstport",      "udp.payload",
                          "frame.comment",      "frame.drop_count", "udp.checksum.status",
                          "ip.checksum.status", "ipv6.flow",        "udp.checksum"};

QList<QStringList> TsharkFields(const QString& file, QByteArray& errors)
{
    return capturetools::TsharkFields(file, kFields, errors);
}

// What a packet's IP header should say: the sender, and where it was listened.
struct Expected {
    Expected() = default;
    Expected(const QString& from, const QString& to, int toPort, const QString& sum = {})
        : source(from), destination(to), destinationPort(toPort), checksum(sum)
    {
    }

    QString source;
    QString destination;
    int destinationPort = 0;
    QString checksum; ///< empty: any that is good
};

QList<Datagram> Mixed()
{
    const QByteArrayList payloads = AwkwardPayloads();
    QList<Datagram> datagrams;
    for (int i = 0; i < payloads.size(); ++i)
        datagrams << Datagram{i % 2,
                              kFirstArrival + i * 250'001,
                              i % 2 ? "[::1]:40001" : "127.0.0.1:40000",
                              payloads[i],
                              {},
                              std::nullopt};
    return datagrams;
}

} // namespace

Q_DECLARE_METATYPE(QList<Expected>)

class TestPcapngWriter : public QObject {
    Q_OBJECT

private slots:
    void tsharkReadsBackEveryDatagram_data();
    void tsharkReadsBackEveryDatagram();
    void tcpdumpAndCapinfosReadIt_data();
    void tcpdumpAndCapinfosReadIt();
    void refusedPacketsLeaveNoTrace_data();
    void refusedPacketsLeaveNoTrace();
    void eachBlockIsWrittenAsItComes();
    void commentsAreUtf8AndFitTheirOption();

private:
    QTemporaryDir folder_;
};

void TestPcapngWriter::tsharkReadsBackEveryDatagram_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QList<Datagram>>("datagrams");
    QTest::addColumn<QList<Expected>>("expected");

    const QByteArrayList payloads = AwkwardPayloads();
    QList<Datagram> v4;
    QList<Datagram> v6;
    QList<Expected> toV4;
    QList<Expected> toV6;
    for (int i = 0; i < payloads.size(); ++i) {
        v4 << Datagram{0, kFirstArrival + i, "127.0.0.1:40000", payloads[i], {}, std::nullopt};
        v6 << Datagram{0, kFirstArrival + i * 1'000'000, "[::1]:40000", payloads[i], {}, std::nullopt};
        toV4 << Expected{"127.0.0.1", "127.0.0.1", 5555};
        toV6 << Expected{"::1", "::1", 5555};
    }
    QTest::newRow("IPv4") << QStringList{"127.0.0.1:5555"} << v4 << toV4;
    QTest::newRow("IPv6") << QStringList{"[::1]:5555"} << v6 << toV6;

    QList<Expected> mixed;
    for (int i = 0; i < payloads.size(); ++i)
        mixed << (i % 2 ? Expected{"::1", "::1", 6000} : Expected{"127.0.0.1", "127.0.0.1", 5555});
    QTest::newRow("two interfaces") << QStringList{"127.0.0.1:5555", "[::1]:6000"} << Mixed() << mixed;

    QTest::newRow("a socket on :: hears IPv4 too")
        << QStringList{"[::]:5555"}
        << QList<Datagram>{{0, kFirstArrival, "192.0.2.7:1", "four", {}, std::nullopt},
                           {0, kFirstArrival + 1, "[2001:db8::7]:2", "six", {}, std::nullopt},
                           {0, kFirstArrival + 2, "[::ffff:192.0.2.8]:3", "mapped", {}, std::nullopt}}
        << QList<Expected>{
               {"192.0.2.7", "0.0.0.0", 5555}, {"2001:db8::7", "::", 5555}, {"192.0.2.8", "0.0.0.0", 5555}};
    QTest::newRow("families that meet in IPv6")
        << QStringList{"[::1]:5555", "127.0.0.1:6000"}
        << QList<Datagram>{{0, kFirstArrival, "127.0.0.1:1", "four to six", {}, std::nullopt},
                           {1, kFirstArrival + 1, "[::1]:2", "six to four", {}, std::nullopt}}
        << QList<Expected>{{"::ffff:127.0.0.1", "::1", 5555}, {"::1", "::ffff:127.0.0.1", 6000}};
    QTest::newRow("link-local sender")
        << QStringList{"[fe80::2%lo]:5555"}
        << QList<Datagram>{{0, kFirstArrival, "[fe80::1%nosuch0]:9", "x", {}, {}}}
        << QList<Expected>{{"fe80::1", "fe80::2", 5555}};

    QTest::newRow("notes and drops")
        << QStringList{"127.0.0.1:5555"}
        << QList<Datagram>{{0,
                            kFirstArrival,
                            "127.0.0.1:1",
                            "a",
                            {"12 datagrams could not be kept: No space left on device"},
                            {}},
                           {0, kFirstArrival + 1, "127.0.0.1:1", "b", {}, 3},
                           {0,
                            kFirstArrival + 2,
                            "127.0.0.1:1",
                            "c",
                            {"first note", "second\tnote\nover two lines"},
                            0},
                           {0,
                            kFirstArrival + 3,
                            "127.0.0.1:1",
                            "d",
                            {"Température 3 °C, Ελληνικά, 日本語"},
                            1ull << 40}}
        << QList<Expected>(4, {"127.0.0.1", "127.0.0.1", 5555});
    QTest::newRow("a time far from now")
        << QStringList{"127.0.0.1:5555"}
        << QList<Datagram>{{0, 0, "127.0.0.1:1", "1970", {}, {}},
                           {0, 253402300799999999, "127.0.0.1:1", "9999", {}, {}}}
        << QList<Expected>(2, {"127.0.0.1", "127.0.0.1", 5555});

    // The one payload whose checksum comes out 0 between these ends, which UDP sends as 0xFFFF: the
    // pseudo-header's and the UDP header's words, then the payload's one word that makes them 0xFFFF.
    std::uint32_t sum = 0x7F00 + 0x0001 + 0x7F00 + 0x0001 + 17 + 10 + 1 + 2 + 10;
    sum = (sum & 0xFFFF) + (sum >> 16);
    const std::uint32_t word = 0xFFFF - sum;
    const QByteArray zeroSum{QByteArray(1, char(word >> 8)) + QByteArray(1, char(word & 0xFF))};
    QTest::newRow("checksum that comes out 0")
        << QStringList{"127.0.0.1:2"} << QList<Datagram>{{0, kFirstArrival, "127.0.0.1:1", zeroSum, {}, {}}}
        << QList<Expected>{{"127.0.0.1", "127.0.0.1", 2, "0xffff"}};
}

void TestPcapngWriter::tsharkReadsBackEveryDatagram()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QList<Datagram>, datagrams);
    QFETCH(QList<Expected>, expected);

    const QString file = folder_.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pcapng");
    QVERIFY(WriteCapture(file, interfaces, datagrams));
    QByteArray errors;
    const QList<QStringList> rows = TsharkFields(file, errors);
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(rows.size(), datagrams.size());

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        const Datagram& sent = datagrams[i];
        const Expected& want = expected[i];
        const bool ipv6 = want.source.contains(':');
        const capture::Endpoint sender = EndpointOf(sent.sender);
        const QString where = QString("packet %1: ").arg(i);
        QCOMPARE(row.size(), kFields.size());
        QCOMPARE(row[0], QString::number(sent.interface));
        QCOMPARE(row[1], TimeText(sent.utcMicros));
        QCOMPARE(row[ipv6 ? 3 : 2], want.source);
        QCOMPARE(row[ipv6 ? 2 : 3], QString());
        QCOMPARE(row[ipv6 ? 5 : 4], want.destination);
        QCOMPARE(row[6], QString::number(sender.port));
        QCOMPARE(row[7], QString::number(want.destinationPort));
        QVERIFY2(row[8] == QString::fromLatin1(sent.payload.toHex()), qPrintable(where + "payload differs"));
        QStringList comments;
        for (const QString& comment : sent.comments)
            comments << AsTsharkPrints(comment);
        QCOMPARE(row[9], comments.join(kJoin));
        QCOMPARE(row[10], sent.drops ? QString::number(*sent.drops) : QString());
        QVERIFY2(row[11] == "1", qPrintable(where + "UDP checksum status " + row[11] + ", not good (1)"));
        QCOMPARE(row[12], ipv6 ? QString() : QString("1"));
        QVERIFY2(!ipv6 || (!row[13].isEmpty() && row[13] != "0x00000"), qPrintable(where + "no flow label"));
        if (!want.checksum.isEmpty())
            QCOMPARE(row[14], want.checksum);
    }
}

void TestPcapngWriter::tcpdumpAndCapinfosReadIt_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QList<Datagram>>("datagrams");

    QTest::newRow("one interface") << QStringList{"127.0.0.1:5555"}
                                   << QList<Datagram>{{0, kFirstArrival, "127.0.0.1:1", "a", {"note"}, 2}};
    QTest::newRow("two interfaces, both families") << QStringList{"127.0.0.1:5555", "[::1]:6000"} << Mixed();
    QTest::newRow("no packets") << QStringList{"127.0.0.1:5555"} << QList<Datagram>();
}

void TestPcapngWriter::tcpdumpAndCapinfosReadIt()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QList<Datagram>, datagrams);

    const QString file = folder_.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pcapng");
    QVERIFY(WriteCapture(file, interfaces, datagrams));

    const Run tcpdump = RunTool("tcpdump", {"-r", file, "-n", "-vv"});
    QVERIFY2(tcpdump.exitCode == 0, tcpdump.err.constData());
    QVERIFY2(!tcpdump.err.contains("tcpdump:"), tcpdump.err.constData());
    QVERIFY2(tcpdump.err.contains("link-type EN10MB"), tcpdump.err.constData());
    // -vv checks the UDP checksum of every datagram.
    QCOMPARE(tcpdump.out.count("[udp sum ok]"), datagrams.size());
    QVERIFY2(!tcpdump.out.contains("bad") && !tcpdump.out.contains("[|"), tcpdump.out.constData());

    const Run capinfos = RunTool("capinfos", {"-M", file});
    QVERIFY2(capinfos.exitCode == 0, capinfos.err.constData());
    QVERIFY2(capinfos.err.isEmpty(), capinfos.err.constData());
    const auto says = [&capinfos](const QByteArray& line) {
        return capinfos.out.contains(line) ? QByteArray()
                                           : "capinfos does not say \"" + line + "\":\n" + capinfos.out;
    };
    const QByteArrayList lines{"File type:           pcapng\n",
                               "File encapsulation:  ether\n",
                               "File timestamp precision:  microseconds (6)\n",
                               "Number of packets:   " + QByteArray::number(datagrams.size()) + "\n",
                               "Capture application: dravik-demo ",
                               "Number of interfaces in file: " + QByteArray::number(interfaces.size()) +
                                   "\n"};
    for (const QByteArray& line : lines)
        QVERIFY2(says(line).isEmpty(), says(line).constData());
    for (const QString& listened : interfaces)
        QVERIFY2(capinfos.out.contains(("Name = " + listened + "\n").toUtf8()) &&
                     capinfos.out.contains(("Description = UDP datagrams received on " + listened).toUtf8()),
                 capinfos.out.constData());
}

void TestPcapngWriter::refusedPacketsLeaveNoTrace_data()
{
    QTest::addColumn<int>("interface");
    QTest::addColumn<qint64>("utcMicros");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");

    using Result = capture::PcapngWriter::Result;
    QTest::newRow("largest IPv4") << 0 << kFirstArrival << "127.0.0.1:1" << 65507 << int(Result::Written);
    QTest::newRow("beyond IPv4") << 0 << kFirstArrival << "127.0.0.1:1" << 65508 << int(Result::TooLarge);
    QTest::newRow("IPv6 carries more") << 1 << kFirstArrival << "[::1]:1" << 65527 << int(Result::Written);
    QTest::newRow("beyond IPv6") << 1 << kFirstArrival << "[::1]:1" << 65528 << int(Result::TooLarge);
    QTest::newRow("IPv4 sender on IPv6, meeting in IPv6")
        << 1 << kFirstArrival << "127.0.0.1:1" << 65527 << int(Result::Written);
    QTest::newRow("before 1970") << 0 << qint64(-1) << "127.0.0.1:1" << 1 << int(Result::BeforeEpoch);
    QTest::newRow("no such interface")
        << 2 << kFirstArrival << "127.0.0.1:1" << 1 << int(Result::NoSuchInterface);
    QTest::newRow("negative interface")
        << -1 << kFirstArrival << "127.0.0.1:1" << 1 << int(Result::NoSuchInterface);
}

void TestPcapngWriter::refusedPacketsLeaveNoTrace()
{
    QFETCH(int, interface);
    QFETCH(qint64, utcMicros);
    QFETCH(QString, sender);
    QFETCH(int, size);
    QFETCH(int, result);

    std::ostringstream out;
    capture::PcapngWriter writer(out);
    writer.AddInterface(EndpointOf("127.0.0.1:5555"));
    writer.AddInterface(EndpointOf("[::1]:5555"));
    const std::size_t before = out.str().size();
    const std::string payload(std::size_t(size), 'x');
    QCOMPARE(int(writer.AddPacket(interface, utcMicros, EndpointOf(sender), payload)), result);
    const bool written = result == int(capture::PcapngWriter::Result::Written);
    QCOMPARE(out.str().size() > before, written);
}

void TestPcapngWriter::eachBlockIsWrittenAsItComes()
{
    std::ostringstream out;
    capture::PcapngWriter writer(out);
    std::size_t written = out.str().size();
    QVERIFY(written > 0);
    QCOMPARE(written % 4, std::size_t(0));
    // Each call leaves whole blocks behind it, of 32-bit words.
    const auto grew = [&]() {
        const std::size_t now = out.str().size();
        const bool grewByBlocks = now > written && now % 4 == 0;
        written = now;
        return grewByBlocks;
    };
    writer.AddInterface(EndpointOf("127.0.0.1:5555"));
    QVERIFY(grew());
    for (const QByteArray& payload : AwkwardPayloads()) {
        const std::vector<std::string> comments{"a note of three"};
        writer.AddPacket(0, kFirstArrival, EndpointOf("127.0.0.1:1"), payload.toStdString(), comments, 1);
        QVERIFY(grew());
    }
}

void TestPcapngWriter::commentsAreUtf8AndFitTheirOption()
{
    const QString file = folder_.filePath("comments.pcapng");
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        capture::PcapngWriter writer(out);
        writer.AddInterface(EndpointOf("127.0.0.1:5555"));
        std::string tooLong;
        for (int i = 0; i < 35000; ++i)
            tooLong += "\xC3\xA9"; // é, two bytes
        const std::vector<std::string> comments{"caf\xE9 \xFF\xC3 \xED\xA0\x80 ok", tooLong};
        QCOMPARE(writer.AddPacket(0, kFirstArrival, EndpointOf("127.0.0.1:1"), "x", comments),
                 capture::PcapngWriter::Result::Written);
    }
    QByteArray errors;
    const QList<QStringList> rows = TsharkFields(file, errors);
    QVERIFY2(errors.isEmpty(), errors.constData());
    QCOMPARE(rows.size(), 1);
    const QStringList comments = rows[0][9].split(kJoin);
    QCOMPARE(comments.size(), 2);
    // Each byte that is no part of a character (a Latin-1 é, a cut one, a surrogate's three) becomes one
    // U+FFFD; the long one is cut to 65535 bytes at a character's start, so 32767 of its é are left.
    const QString replacement(QChar(0xFFFD));
    QCOMPARE(comments[0],
             "caf" + replacement + " " + replacement + replacement + " " + replacement.repeated(3) + " ok");
    QCOMPARE(comments[1], QString(QChar(0xE9)).repeated(32767));
}

QTEST_APPLESS_MAIN(TestPcapngWriter)
#include "tst_pcapng_writer.moc"
