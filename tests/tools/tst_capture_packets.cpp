// The capture reader's packet layers without libpcap: frames of every link type down to UDP, what is
// skipped and why, and fragmented datagrams put back together within bounded memory.

#include "tests/tools/CraftedPackets.h"
#include "tests/tools/FeedBytes.h"
#include "tools/sender/CaptureDatagrams.h"
#include "tools/sender/FragmentReassembly.h"
#include "tools/sender/PacketLayers.h"

#include <QtTest>

#include <algorithm>

using namespace sender;
using namespace crafted;

Q_DECLARE_METATYPE(sender::LinkType)

namespace {

constexpr std::int64_t kStart = 1797350401123456;
constexpr std::int64_t kMillisecond = 1000;

// What ParseFrame found, as a short text: "datagram 40000>5555", "fragment 8 more id 7", "truncated".
QString Describe(const FrameContent& content)
{
    if (const auto* datagram = std::get_if<UdpDatagram>(&content))
        return QString("datagram %1>%2").arg(datagram->sourcePort).arg(datagram->destinationPort);
    if (const auto* fragment = std::get_if<Fragment>(&content))
        return QString("fragment %1%2 id %3%4%5")
            .arg(fragment->offset)
            .arg(fragment->more ? " more" : "")
            .arg(fragment->key.identification)
            .arg(fragment->key.ipv6 ? " IPv6" : "")
            .arg(fragment->truncated ? " truncated" : "");
    switch (std::get<Skip>(content)) {
    case Skip::NotUdp:
        return "not UDP";
    case Skip::Truncated:
        return "truncated";
    case Skip::Malformed:
        break;
    }
    return "malformed";
}

QByteArray BytesOf(const FrameContent& content)
{
    if (const auto* datagram = std::get_if<UdpDatagram>(&content))
        return AsBytes(datagram->payload);
    if (const auto* fragment = std::get_if<Fragment>(&content))
        return AsBytes(fragment->bytes);
    return {};
}

// An IPv4 packet's UDP header made to state `length`.
QByteArray WithUdpLength(QByteArray packet, std::uint32_t length)
{
    PutBig16(packet, 24, length);
    return packet;
}

QList<QByteArray> Reversed(QList<QByteArray> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

class TestCapturePackets : public QObject {
    Q_OBJECT

private slots:
    void parsesFrames_data();
    void parsesFrames();
    void reassemblesDatagrams_data();
    void reassemblesDatagrams();
    void waitingDatagramsStayWithinTheLimit();
    void unfragmentedFrameHoldsTheWholeDatagram_data();
    void unfragmentedFrameHoldsTheWholeDatagram();
};

void TestCapturePackets::parsesFrames_data()
{
    QTest::addColumn<LinkType>("link");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("wireLength"); // -1: as captured
    QTest::addColumn<QString>("found");
    QTest::addColumn<QByteArray>("bytes"); // the payload, or the fragment's bytes

    const QByteArray payload = Pattern(300);
    const QByteArray v4 = IPv4(Udp(payload));
    const QByteArray v6 = IPv6(Udp(payload));
    const QString datagram = "datagram 40000>5555";

    QTest::newRow("Ethernet, IPv4") << LinkType::Ethernet << Ethernet(v4) << -1 << datagram << payload;
    QTest::newRow("Ethernet, IPv6") << LinkType::Ethernet << Ethernet(v6, 0x86DD) << -1 << datagram
                                    << payload;
    QTest::newRow("Ethernet, one VLAN tag")
        << LinkType::Ethernet << Ethernet(v4, 0x0800, {0x8100}) << -1 << datagram << payload;
    QTest::newRow("Ethernet, two VLAN tags")
        << LinkType::Ethernet << Ethernet(v6, 0x86DD, {0x88A8, 0x8100}) << -1 << datagram << payload;
    QTest::newRow("Ethernet, three VLAN tags are too many")
        << LinkType::Ethernet << Ethernet(v4, 0x0800, {0x8100, 0x8100, 0x8100}) << -1 << "not UDP"
        << QByteArray();
    QTest::newRow("Ethernet, ARP") << LinkType::Ethernet << Ethernet(QByteArray(28, '\1'), 0x0806) << -1
                                   << "not UDP" << QByteArray();
    QTest::newRow("Ethernet, padded to 60 bytes")
        << LinkType::Ethernet << Ethernet(IPv4(Udp("ab"))) + QByteArray(16, '\xEE') << -1 << datagram
        << QByteArray("ab");
    QTest::newRow("Ethernet, IPv6 type with an IPv4 packet")
        << LinkType::Ethernet << Ethernet(v4, 0x86DD) << -1 << "malformed" << QByteArray();
    QTest::newRow("Ethernet, header cut")
        << LinkType::Ethernet << QByteArray(10, '\0') << 60 << "truncated" << QByteArray();
    QTest::newRow("Ethernet, header short")
        << LinkType::Ethernet << QByteArray(10, '\0') << -1 << "malformed" << QByteArray();
    QTest::newRow("Linux cooked, IPv4")
        << LinkType::LinuxCooked << Cooked(v4, 0x0800) << -1 << datagram << payload;
    QTest::newRow("Linux cooked, IPv6")
        << LinkType::LinuxCooked << Cooked(v6, 0x86DD) << -1 << datagram << payload;
    QTest::newRow("Linux cooked 2, IPv4")
        << LinkType::LinuxCooked2 << Cooked2(v4, 0x0800) << -1 << datagram << payload;
    QTest::newRow("Linux cooked 2, IPv6")
        << LinkType::LinuxCooked2 << Cooked2(v6, 0x86DD) << -1 << datagram << payload;
    QTest::newRow("Linux cooked 2, not IP")
        << LinkType::LinuxCooked2 << Cooked2(v4, 0x0806) << -1 << "not UDP" << QByteArray();
    QTest::newRow("BSD loopback, IPv4, little-endian")
        << LinkType::BsdLoopback << Loopback(v4, 2, true) << -1 << datagram << payload;
    QTest::newRow("BSD loopback, IPv4, big-endian")
        << LinkType::BsdLoopback << Loopback(v4, 2, false) << -1 << datagram << payload;
    for (const std::uint32_t family : {10u, 24u, 28u, 30u})
        QTest::addRow("BSD loopback, IPv6 as family %u", family)
            << LinkType::BsdLoopback << Loopback(v6, family, family % 4 == 0) << -1 << datagram << payload;
    QTest::newRow("BSD loopback, another family")
        << LinkType::BsdLoopback << Loopback(v4, 7, true) << -1 << "not UDP" << QByteArray();
    QTest::newRow("raw IPv4") << LinkType::RawIp << v4 << -1 << datagram << payload;
    QTest::newRow("raw IPv6") << LinkType::RawIp << v6 << -1 << datagram << payload;
    QTest::newRow("raw, neither IPv4 nor IPv6")
        << LinkType::RawIp << QByteArray(40, '\x50') << -1 << "not UDP" << QByteArray();
    QTest::newRow("raw, nothing") << LinkType::RawIp << QByteArray() << -1 << "malformed" << QByteArray();

    QTest::newRow("empty payload") << LinkType::RawIp << IPv4(Udp("")) << -1 << datagram << QByteArray();
    QTest::newRow("largest IPv4 datagram")
        << LinkType::RawIp << IPv4(Udp(Pattern(65507))) << -1 << datagram << Pattern(65507);
    QTest::newRow("IPv4 with options")
        << LinkType::RawIp << IPv4(Udp(payload), {17, 1, 0, false, 3}) << -1 << datagram << payload;
    QTest::newRow("IPv4, TCP") << LinkType::RawIp << IPv4(QByteArray(20, '\0'), {6}) << -1 << "not UDP"
                               << QByteArray();
    QTest::newRow("IPv4, header length below 20")
        << LinkType::RawIp << QByteArray(1, '\x44') + v4.mid(1) << -1 << "malformed" << QByteArray();
    QTest::newRow("IPv4, total length below the header")
        << LinkType::RawIp << IPv4(QByteArray(), {17, 1, 0, false, 0, -1}) << -1 << "malformed"
        << QByteArray();
    QTest::newRow("IPv4, longer than the frame, not cut")
        << LinkType::RawIp << IPv4(Udp(payload), {17, 1, 0, false, 0, 1}) << -1 << "malformed"
        << QByteArray();
    QTest::newRow("IPv4, cut by the snap length")
        << LinkType::RawIp << v4.left(100) << int(v4.size()) << "truncated" << QByteArray();
    QTest::newRow("IPv4, cut one byte short")
        << LinkType::RawIp << v4.left(v4.size() - 1) << int(v4.size()) << "truncated" << QByteArray();
    QTest::newRow("IPv4, header cut")
        << LinkType::RawIp << v4.left(12) << int(v4.size()) << "truncated" << QByteArray();
    QTest::newRow("IPv4, TCP cut") << LinkType::RawIp << IPv4(QByteArray(60, '\0'), {6}).left(30) << 80
                                   << "not UDP" << QByteArray();
    QTest::newRow("UDP length beyond the IP packet")
        << LinkType::RawIp << WithUdpLength(v4, 309) << -1 << "malformed" << QByteArray();
    QTest::newRow("UDP length below its header")
        << LinkType::RawIp << WithUdpLength(v4, 7) << -1 << "malformed" << QByteArray();
    QTest::newRow("UDP length short of the IP packet")
        << LinkType::RawIp << WithUdpLength(v4, 8 + 10) << -1 << datagram << payload.left(10);
    QTest::newRow("IPv4, UDP header cut short")
        << LinkType::RawIp << IPv4(QByteArray(5, '\0')) << -1 << "malformed" << QByteArray();

    QTest::newRow("IPv6, hop-by-hop and destination options")
        << LinkType::RawIp << IPv6(ExtensionHeader(60, 2) + ExtensionHeader(17) + Udp(payload), 0) << -1
        << datagram << payload;
    QTest::newRow("IPv6, routing header")
        << LinkType::RawIp << IPv6(ExtensionHeader(17, 3) + Udp(payload), 43) << -1 << datagram << payload;
    QTest::newRow("IPv6, authentication header")
        << LinkType::RawIp << IPv6(AuthenticationHeader(17) + Udp(payload), 51) << -1 << datagram << payload;
    QTest::newRow("IPv6, encrypted") << LinkType::RawIp << IPv6(QByteArray(64, '\0'), 50) << -1 << "not UDP"
                                     << QByteArray();
    QTest::newRow("IPv6, no next header")
        << LinkType::RawIp << IPv6(QByteArray(), 59) << -1 << "not UDP" << QByteArray();
    QTest::newRow("IPv6, TCP after options")
        << LinkType::RawIp << IPv6(ExtensionHeader(6) + QByteArray(20, 0), 60) << -1 << "not UDP"
        << QByteArray();
    QTest::newRow("IPv6, options beyond the packet")
        << LinkType::RawIp << IPv6(ExtensionHeader(17, 4).left(16), 60) << -1 << "malformed" << QByteArray();
    const QByteArray cutOptions = IPv6(ExtensionHeader(17, 4) + Udp(payload), 60);
    QTest::newRow("IPv6, options cut by the snap length")
        << LinkType::RawIp << cutOptions.left(60) << int(cutOptions.size()) << "truncated" << QByteArray();
    QTest::newRow("IPv6, payload length beyond the frame")
        << LinkType::RawIp << IPv6(Udp(payload), 17, 1) << -1 << "malformed" << QByteArray();
    QTest::newRow("IPv6, cut by the snap length")
        << LinkType::RawIp << v6.left(100) << int(v6.size()) << "truncated" << QByteArray();
    QTest::newRow("IPv6, atomic fragment")
        << LinkType::RawIp << IPv6(FragmentHeader(17, 0, false, 9) + Udp(payload), 44) << -1 << datagram
        << payload;

    QTest::newRow("IPv4, first fragment") << LinkType::RawIp << IPv4(Pattern(64), {17, 7, 0, true}) << -1
                                          << "fragment 0 more id 7" << Pattern(64);
    QTest::newRow("IPv4, last fragment")
        << LinkType::RawIp << IPv4(Pattern(5), {17, 7, 64, false}) << -1 << "fragment 64 id 7" << Pattern(5);
    QTest::newRow("IPv4, fragment of TCP")
        << LinkType::RawIp << IPv4(Pattern(64), {6, 7, 0, true}) << -1 << "not UDP" << QByteArray();
    const QByteArray cutFragment = IPv4(Pattern(64), {17, 7, 8, true});
    QTest::newRow("IPv4, fragment cut") << LinkType::RawIp << cutFragment.left(40) << int(cutFragment.size())
                                        << "fragment 8 more id 7 truncated" << Pattern(20);
    QTest::newRow("IPv6, fragment") << LinkType::RawIp
                                    << IPv6(FragmentHeader(17, 1280, true, 70000) + Pattern(16), 44) << -1
                                    << "fragment 1280 more id 70000 IPv6" << Pattern(16);
    QTest::newRow("IPv6, fragment after hop-by-hop")
        << LinkType::RawIp << IPv6(ExtensionHeader(44) + FragmentHeader(60, 8, false, 3) + Pattern(9), 0)
        << -1 << "fragment 8 id 3 IPv6" << Pattern(9);
    QTest::newRow("IPv6, fragment of TCP")
        << LinkType::RawIp << IPv6(FragmentHeader(6, 8, false, 3) + Pattern(9), 44) << -1 << "not UDP"
        << QByteArray();
}

void TestCapturePackets::parsesFrames()
{
    QFETCH(LinkType, link);
    QFETCH(QByteArray, frame);
    QFETCH(int, wireLength);
    QFETCH(QString, found);
    QFETCH(QByteArray, bytes);

    const FrameContent content = ParseFrame(
        link, AsView(frame), wireLength < 0 ? std::uint32_t(frame.size()) : std::uint32_t(wireLength));
    QCOMPARE(Describe(content), found);
    QCOMPARE(BytesOf(content), bytes);
}

void TestCapturePackets::reassemblesDatagrams_data()
{
    QTest::addColumn<QList<QByteArray>>("frames"); // raw IP
    QTest::addColumn<QList<int>>("snapLengths");   // per frame, where given: the frame cut there
    QTest::addColumn<QList<int>>("seconds");       // per frame, where given: when captured
    QTest::addColumn<QList<bool>>("chosen");       // per frame, where given: whether the filter took it
    QTest::addColumn<int>("waitingLimit");
    QTest::addColumn<QByteArrayList>("payloads");
    QTest::addColumn<QString>("skipped");

    const QByteArray a = Pattern(3000, 1);
    const QByteArray b = Pattern(2000, 2);
    const QByteArray c = Pattern(1500, 3);
    const QList<QByteArray> a4 = Fragments(Udp(a), 1256, false, 7);
    const QList<QByteArray> b4 = Fragments(Udp(b), 1256, false, 8);
    const QList<QByteArray> c4 = Fragments(Udp(c), 1256, false, 9);
    const QList<QByteArray> a6 = Fragments(Udp(a), 1232, true, 7);
    const QByteArray whole = IPv4(Udp("whole"));

    QTest::newRow("IPv4 in order") << a4 << QList<int>() << QList<int>() << QList<bool>() << 64
                                   << QByteArrayList{a} << "nothing";
    QTest::newRow("IPv4 last first") << Reversed(a4) << QList<int>() << QList<int>() << QList<bool>() << 64
                                     << QByteArrayList{a} << "nothing";
    QTest::newRow("IPv6 in order") << a6 << QList<int>() << QList<int>() << QList<bool>() << 64
                                   << QByteArrayList{a} << "nothing";
    QTest::newRow("IPv6 middle first")
        << QList<QByteArray>{a6[1], a6[2], a6[0]} << QList<int>() << QList<int>() << QList<bool>() << 64
        << QByteArrayList{a} << "nothing";
    QTest::newRow("largest IPv4 datagram in Ethernet-sized pieces")
        << Fragments(Udp(Pattern(65507)), 1480, false) << QList<int>() << QList<int>() << QList<bool>() << 64
        << QByteArrayList{Pattern(65507)} << "nothing";
    QTest::newRow("largest IPv4 datagram in 8-byte pieces")
        << Reversed(Fragments(Udp(Pattern(65507)), 8, false)) << QList<int>() << QList<int>() << QList<bool>()
        << 64 << QByteArrayList{Pattern(65507)} << "nothing";
    QTest::newRow("IPv6, destination options inside the fragments")
        << Fragments(ExtensionHeader(17) + Udp(a), 1232, true, 7, 60) << QList<int>() << QList<int>()
        << QList<bool>() << 64 << QByteArrayList{a} << "nothing";
    QTest::newRow("a fragment captured twice")
        << QList<QByteArray>{a4[0], a4[1], a4[1], a4[2]} << QList<int>() << QList<int>() << QList<bool>()
        << 64 << QByteArrayList{a} << "nothing";
    QTest::newRow("two datagrams interleaved, in the order they complete")
        << QList<QByteArray>{a4[0], b4[0], a4[1], b4[1], a4[2]} << QList<int>() << QList<int>()
        << QList<bool>() << 64 << QByteArrayList{b, a} << "nothing";
    QTest::newRow("same identification, other protocol family")
        << QList<QByteArray>{a4[0], a6[0], a4[1], a6[1], a6[2], a4[2]} << QList<int>() << QList<int>()
        << QList<bool>() << 64 << QByteArrayList{a, a} << "nothing";
    QTest::newRow("a whole datagram between fragments")
        << QList<QByteArray>{a4[0], whole, a4[1], a4[2]} << QList<int>() << QList<int>() << QList<bool>()
        << 64 << QByteArrayList{"whole", a} << "nothing";

    QByteArray overlapping = a4[1];
    overlapping[30] = char(overlapping[30] ^ 1);
    QTest::newRow("overlapping with other bytes")
        << QList<QByteArray>{a4[0], a4[1], overlapping, a4[2], whole} << QList<int>() << QList<int>()
        << QList<bool>() << 64 << QByteArrayList{"whole"} << "1 malformed";
    QTest::newRow("overlapping at another offset")
        << QList<QByteArray>{a4[0], IPv4(Pattern(16), {17, 7, 1248, true}), a4[1], a4[2]} << QList<int>()
        << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("a middle fragment not in 8-byte units")
        << QList<QByteArray>{IPv4(Udp(Pattern(4)), {17, 7, 0, true}), IPv4(Pattern(8), {17, 7, 8, false})}
        << QList<int>() << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("two last fragments that disagree")
        << QList<QByteArray>{a4[0], a4[2], IPv4(Pattern(8), {17, 7, 2512, false}), a4[1]} << QList<int>()
        << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("a fragment beyond the last")
        << QList<QByteArray>{a4[2], IPv4(Pattern(8), {17, 7, 4000, true}), a4[0], a4[1]} << QList<int>()
        << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("beyond 65535 bytes")
        << QList<QByteArray>{IPv4(Udp(Pattern(8)), {17, 7, 0, true}),
                             IPv4(Pattern(16), {17, 7, 65528, false})}
        << QList<int>() << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("made whole, no UDP datagram in it")
        << Fragments(Big16(1) + Big16(2) + Big16(200) + Big16(0) + Pattern(12), 8, false) << QList<int>()
        << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 malformed";
    QTest::newRow("made whole, too long to send")
        << Fragments(Udp(Pattern(65508)), 1232, true) << QList<int>() << QList<int>() << QList<bool>() << 64
        << QByteArrayList() << "1 longer than 65507 bytes";
    QTest::newRow("fragments of TCP are not kept")
        << QList<QByteArray>{IPv4(Pattern(16), {6, 7, 0, true}), IPv4(Pattern(16), {6, 7, 16, false})}
        << QList<int>() << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "2 not UDP";

    QTest::newRow("the last fragment never came")
        << QList<QByteArray>{a4[0], a4[1], whole} << QList<int>() << QList<int>() << QList<bool>() << 64
        << QByteArrayList{"whole"} << "1 fragmented and missing fragments";
    QTest::newRow("within the 30 s") << a4 << QList<int>() << QList<int>{0, 10, 30} << QList<bool>() << 64
                                     << QByteArrayList{a} << "nothing";
    // The late fragment begins a datagram of its own, which is given up on too.
    QTest::newRow("a fragment too late") << a4 << QList<int>() << QList<int>{0, 10, 31} << QList<bool>() << 64
                                         << QByteArrayList() << "2 fragmented and missing fragments";
    QTest::newRow("crowded out by later datagrams")
        << QList<QByteArray>{a4[0], b4[0], c4[0], b4[1], c4[1], a4[1], a4[2]} << QList<int>() << QList<int>()
        << QList<bool>() << 2 << QByteArrayList{b, c} << "2 fragmented and missing fragments";

    QTest::newRow("every fragment cut") << a4 << QList<int>{100, 100, 100} << QList<int>() << QList<bool>()
                                        << 64 << QByteArrayList() << "1 cut short by the snap length";
    QTest::newRow("only the last fragment cut")
        << a4 << QList<int>{-1, -1, 300} << QList<int>() << QList<bool>() << 64 << QByteArrayList()
        << "1 cut short by the snap length";
    QTest::newRow("a cut whole datagram and a whole one")
        << QList<QByteArray>{IPv4(Udp(Pattern(500))), whole} << QList<int>{100} << QList<int>()
        << QList<bool>() << 64 << QByteArrayList{"whole"} << "1 cut short by the snap length";

    // The filter's word on the fragments themselves does not count: only that on the datagram made whole.
    QTest::newRow("the filter takes a fragmented datagram by its port")
        << a4 << QList<int>() << QList<int>() << QList<bool>{false, false, false} << 64 << QByteArrayList{a}
        << "nothing";
    QTest::newRow("the filter passes over a fragmented datagram by its port")
        << Fragments(Udp(a, 40000, 6000), 1256, false) << QList<int>() << QList<int>()
        << QList<bool>{true, true, true} << 64 << QByteArrayList() << "1 not taken by the filter";
    QTest::newRow("the filter passes over an IPv6 fragmented datagram by its port")
        << Fragments(ExtensionHeader(17) + Udp(a, 40000, 6000), 1232, true, 7, 60) << QList<int>()
        << QList<int>() << QList<bool>() << 64 << QByteArrayList() << "1 not taken by the filter";
    QTest::newRow("the filter passed over whole datagrams")
        << QList<QByteArray>{whole, IPv4(Udp("other")), whole} << QList<int>() << QList<int>()
        << QList<bool>{false, true, false} << 64 << QByteArrayList{"other"} << "2 not taken by the filter";
    QTest::newRow("every reason at once")
        << QList<QByteArray>{whole,
                             IPv4(QByteArray(20, '\0'), {6}),
                             IPv4(Udp(Pattern(500))),
                             WithUdpLength(whole, 7),
                             a4[0],
                             IPv6(Udp(Pattern(65508)))}
        << QList<int>{-1, -1, 100} << QList<int>() << QList<bool>{false} << 64 << QByteArrayList()
        << "1 not taken by the filter, 1 not UDP, 1 cut short by the snap length, 1 malformed, "
           "1 fragmented and missing fragments, 1 longer than 65507 bytes";
}

void TestCapturePackets::reassemblesDatagrams()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, snapLengths);
    QFETCH(QList<int>, seconds);
    QFETCH(QList<bool>, chosen);
    QFETCH(int, waitingLimit);
    QFETCH(QByteArrayList, payloads);
    QFETCH(QString, skipped);

    // As a filter "not udp dst port 6000" would, shown each datagram made whole as one frame.
    const auto notToPort6000 = [](std::string_view frame) {
        const FrameContent content = ParseFrame(LinkType::RawIp, frame, std::uint32_t(frame.size()));
        const auto* datagram = std::get_if<UdpDatagram>(&content);
        return !datagram || datagram->destinationPort != 6000;
    };
    CaptureDatagrams datagrams(LinkType::RawIp, {std::size_t(waitingLimit), 30'000'000}, notToPort6000);
    QByteArrayList got;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray& frame = frames[i];
        const int snap = i < snapLengths.size() && snapLengths[i] >= 0 ? snapLengths[i] : int(frame.size());
        const std::int64_t time = kStart + (i < seconds.size() ? seconds[i] * 1'000'000LL : i * kMillisecond);
        const bool taken = i < chosen.size() ? chosen[i] : true;
        if (const auto payload =
                datagrams.Add(AsView(frame.left(snap)), std::uint32_t(frame.size()), time, taken))
            got << AsBytes(*payload);
    }
    datagrams.Finish();
    QCOMPARE(got, payloads);
    QCOMPARE(QString::fromStdString(SkipText(datagrams.Skipped())), skipped);
}

void TestCapturePackets::waitingDatagramsStayWithinTheLimit()
{
    FragmentReassembly reassembly({16, 30'000'000});
    for (std::uint32_t id = 0; id < 1000; ++id) {
        const QByteArray first = IPv4(Pattern(1024), {17, std::uint16_t(id), 0, true});
        const auto content = ParseFrame(LinkType::RawIp, AsView(first), std::uint32_t(first.size()));
        QVERIFY(!reassembly.Add(std::get<Fragment>(content), kStart).has_value());
        QVERIFY(reassembly.Waiting() <= 16);
    }
    QCOMPARE(reassembly.Losses().incomplete, std::uint64_t(1000 - 16));
    reassembly.GiveUpWaiting();
    QCOMPARE(reassembly.Waiting(), std::size_t(0));
    QCOMPARE(reassembly.Losses().incomplete, std::uint64_t(1000));
}

void TestCapturePackets::unfragmentedFrameHoldsTheWholeDatagram_data()
{
    QTest::addColumn<LinkType>("link");
    QTest::addColumn<QList<QByteArray>>("fragments");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray payload = Pattern(2500);
    const QList<QByteArray> v4 = Fragments(Udp(payload), 1256, false);
    const QList<QByteArray> v6 = Fragments(Udp(payload), 1232, true);
    const auto framed = [](const QList<QByteArray>& packets, const auto& frame) {
        QList<QByteArray> frames;
        for (const QByteArray& packet : packets)
            frames << frame(packet);
        return frames;
    };

    QTest::newRow("raw IPv4") << LinkType::RawIp << Reversed(v4) << payload;
    QTest::newRow("raw IPv6") << LinkType::RawIp << v6 << payload;
    QTest::newRow("Ethernet with a VLAN tag, IPv4")
        << LinkType::Ethernet << framed(v4, [](const QByteArray& p) { return Ethernet(p, 0x0800, {0x8100}); })
        << payload;
    QTest::newRow("Linux cooked, IPv6")
        << LinkType::LinuxCooked << framed(v6, [](const QByteArray& p) { return Cooked(p, 0x86DD); })
        << payload;

    QList<QByteArray> options;
    for (qsizetype at = 0; at < 2504; at += 1256)
        options << IPv4(Udp(payload).mid(at, 1256), {17, 7, std::uint32_t(at), at + 1256 < 2508, 2});
    QTest::newRow("IPv4 with options") << LinkType::RawIp << options << payload;

    // Hop-by-hop before the fragment header, destination options after it, inside the fragments.
    QList<QByteArray> chain;
    const QByteArray whole = ExtensionHeader(17, 2) + Udp(payload);
    for (qsizetype at = 0; at < whole.size(); at += 1232)
        chain << IPv6(ExtensionHeader(44) +
                          FragmentHeader(60, std::uint32_t(at), at + 1232 < whole.size(), 9) +
                          whole.mid(at, 1232),
                      0);
    QTest::newRow("IPv6 with headers before and after the fragment header")
        << LinkType::RawIp << chain << payload;
}

void TestCapturePackets::unfragmentedFrameHoldsTheWholeDatagram()
{
    QFETCH(LinkType, link);
    QFETCH(QList<QByteArray>, fragments);
    QFETCH(QByteArray, payload);

    FragmentReassembly reassembly;
    std::optional<Reassembled> datagram;
    FragmentKey key;
    for (const QByteArray& frame : fragments) {
        const FrameContent content = ParseFrame(link, AsView(frame), std::uint32_t(frame.size()));
        QVERIFY2(std::holds_alternative<Fragment>(content), qPrintable(Describe(content)));
        key = std::get<Fragment>(content).key;
        datagram = reassembly.Add(std::get<Fragment>(content), kStart);
    }
    QVERIFY(datagram.has_value());
    const std::string frame =
        UnfragmentedFrame(key, datagram->headers, datagram->ipAt, datagram->nextHeaderAt, datagram->whole);
    const FrameContent content = ParseFrame(link, frame, std::uint32_t(frame.size()));
    QCOMPARE(Describe(content), QString("datagram 40000>5555"));
    QVERIFY(BytesOf(content) == payload);
}

QTEST_APPLESS_MAIN(TestCapturePackets)
#include "tst_capture_packets.moc"
