#include "feed/FeedRecordLines.h"
#include "platform/udp/UdpListener.h"
#include "tests/udp/UdpTestSupport.h"

#include <QtTest>

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

using udp::ListenerState;
using udp::UdpListener;
using udptest::Listener;
using udptest::Sender;

namespace {

// The values run from 0 to 255 and start over, so 1024 bytes are four full rounds and a 1025th
// byte is 0 again.
std::string AllByteValues(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

// Passing the length keeps NUL bytes: "a", NUL, "b" stays three bytes, where a conversion from a C
// string would end after the first.
QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether an IPv6 socket on the IPv6 wildcard hears IPv4 too (the system's default).
bool DualStackByDefault()
{
    std::ifstream setting("/proc/sys/net/ipv6/bindv6only");
    int v6only = 0;
    // A setting that cannot be read counts as dual stack, the same as a 0 in the file.
    return !(setting >> v6only) || v6only == 0;
}

// The kernel's own figure for the socket: SK_MEMINFO_DROPS, what it dropped, to check the count the
// datagrams carried; SK_MEMINFO_RMEM_ALLOC, what waits in its queue.
long SocketFigure(int socket, int figure)
{
    // The kernel fills the whole array in one call, and `figure` is an index into it, so it must
    // be one of the SK_MEMINFO constants below SK_MEMINFO_VARS.
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    // A failed call gives -1, which equals neither the empty queue nor the drop count the test
    // compares with, so it cannot pass for a real figure.
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0)
        return -1;
    return memory[figure];
}

} // namespace

class TestUdpServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startsAndDescribesThePosixLayer();
    void asksTheSystemForTheLocalHostWithoutItsResolver();
    void deliversEachDatagramWhole_data();
    void deliversEachDatagramWhole();
    void deliversQueuedDatagramsOnePerNotificationInOrder();
    void listensOnPortWrittenInAnySyntax_data();
    void listensOnPortWrittenInAnySyntax();
    void portHeldElsewhereReportsAddressInUse();
    void bindAddressDecidesWhatIsHeard_data();
    void bindAddressDecidesWhatIsHeard();
    void addressNotOnThisMachineCannotBeBound();
    void arrivalTimeIsWhenTheKernelTookItIn();
    void kernelDropsCountWhatTheFullQueueRefused();
    void closeDropsQueuedDatagramsAndNotifications();
    void closeFromInsideTheHandlerStopsDelivery();
    void trickleBetweenRestsIsServedInOrder();
    void openAndCloseOnlyActInTheirState();
    void destructionReleasesThePort();
};

// The listener is never opened here: the description has to be there from construction on, while
// the state is still Closed.
void TestUdpServer::startsAndDescribesThePosixLayer()
{
    UdpListener server;
    QCOMPARE(server.State(), ListenerState::Closed);
    QCOMPARE(server.Startup().version, std::string("1.0"));
    QVERIFY(server.Startup().description.find("POSIX") != std::string::npos);
    QVERIFY(server.Startup().description.find("Winsock") == std::string::npos);
    QCOMPARE(server.Startup().systemStatus, std::string("Ready"));
}

void TestUdpServer::asksTheSystemForTheLocalHostWithoutItsResolver()
{
    // What the lookups make of these answers is tested over the fake layer; here, the system's own calls,
    // on questions that no resolver answers: the name the kernel keeps, and an address given as one.
    const std::unique_ptr<udp::SocketApi> api = udp::MakePosixSocketApi();
    std::string name;
    QCOMPARE(api->HostName(name), 0);
    char kept[256] = {};
    QCOMPARE(::gethostname(kept, sizeof kept - 1), 0);
    QCOMPARE(name, std::string(kept));
    QCOMPARE(api->FirstIPv4Address("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
}

void TestUdpServer::deliversEachDatagramWhole_data()
{
    // Two rows deliver no bytes, the empty datagram and the refused one. Only `error` separates
    // them: where it is empty the read must be marked as received, otherwise it must not.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("delivered");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    QTest::newRow("one byte") << QByteArray("x") << QByteArray("x") << QString();
    // The length of 8 is given because the literal has a NUL as its second byte and another at its
    // end; without it the row would shrink to "a".
    QTest::newRow("NUL CR LF TAB kept")
        << QByteArray("a\0b\r\n\tc\0", 8) << QByteArray("a\0b\r\n\tc\0", 8) << QString();
    QTest::newRow("1024 bytes, every byte value")
        << Bytes(AllByteValues(1024)) << Bytes(AllByteValues(1024)) << QString();
    // One byte past the row above, so the two rows pin the limit from both sides: 1024 passes
    // whole, 1025 is not cut short but yields nothing.
    QTest::newRow("1025 bytes refused")
        << Bytes(AllByteValues(1025)) << QByteArray() << QString("Message too long");
}

void TestUdpServer::deliversEachDatagramWhole()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, delivered);
    QFETCH(QString, error);

    Listener listener;
    QCOMPARE(listener.Open(), ListenerState::Listening);

    Sender sender;
    QVERIFY(sender.Send(listener.port, sent.toStdString()));
    const udptest::Recorder& recorder = listener.recorder;
    // A refused datagram is recorded as well, as one read without bytes, so the wait for a single
    // entry holds for every row.
    QTRY_COMPARE(recorder.datagrams.size(), std::size_t(1));
    QCOMPARE(Bytes(recorder.datagrams.front()), delivered);
    const udp::Datagram& read = recorder.reads.front();
    QCOMPARE(read.received, error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(read.sender, "127.0.0.1:" + std::to_string(sender.LocalPort()));
        QVERIFY(recorder.errors.empty());
    } else {
        // The refusal shows twice: as a read with no sender and as exactly one error beside it.
        QVERIFY(read.sender.empty());
        QCOMPARE(recorder.errors.size(), std::size_t(1));
        QCOMPARE(recorder.errors.front().code, 10040);
        QCOMPARE(QString::fromStdString(recorder.errors.front().text), error);
    }
}

void TestUdpServer::deliversQueuedDatagramsOnePerNotificationInOrder()
{
    Listener listener;
    QCOMPARE(listener.Open(), ListenerState::Listening);

    // Queued before the event loop runs, so one notification sees all of them waiting.
    Sender sender;
    const std::vector<std::string> sent = {"first", "second", "third", "fourth"};
    for (const auto& text : sent)
        QVERIFY(sender.Send(listener.port, text));
    // This is the first place where events run. It waits for the count alone, and the order is
    // compared once all four have arrived.
    QTRY_COMPARE(listener.recorder.datagrams.size(), sent.size());
    QCOMPARE(listener.recorder.datagrams, sent);
}

void TestUdpServer::listensOnPortWrittenInAnySyntax_data()
{
    QTest::addColumn<QString>("pattern");

    // {dec} and {hex} are the port, {up} the port plus 65536, {down} the port minus 65536.
    QTest::newRow("decimal") << "{dec}";
    // For port 40000 the rows from here to the hexadecimal ones give "  40000", "+40000", "$9C40",
    // "0x9C40" and "X9C40".
    QTest::newRow("leading blanks") << "  {dec}";
    QTest::newRow("plus sign") << "+{dec}";
    QTest::newRow("dollar hex") << "${hex}";
    QTest::newRow("0x hex") << "0x{hex}";
    QTest::newRow("X hex") << "X{hex}";
    // Only the low 16 bits of the number count. Port 40000 is written as 105536 here and as -25536
    // in the next row, and both come back to 40000 modulo 65536.
    QTest::newRow("above 65535 wraps") << "{up}";
    QTest::newRow("negative wraps") << "{down}";
}

void TestUdpServer::listensOnPortWrittenInAnySyntax()
{
    QFETCH(QString, pattern);

    Listener listener;
    const std::uint16_t port = listener.port;
    // The port is widened to int before 65536 is added or taken away, since neither result fits in
    // 16 bits. A pattern holds one placeholder, and the other replacements leave it alone.
    const QString text = QString(pattern)
                             .replace("{dec}", QString::number(port))
                             .replace("{hex}", QString::number(port, 16).toUpper())
                             .replace("{up}", QString::number(int(port) + 65536))
                             .replace("{down}", QString::number(int(port) - 65536));
    QCOMPARE(listener.Open(text.toStdString()), ListenerState::Listening);
    // Port() returns the text as it was given, blanks, signs and prefixes included, not the number
    // it came to.
    QCOMPARE(listener.server->Port(), text.toStdString());

    Sender sender;
    // Sent to the number rather than the text: only a listener that read the text as this very
    // port hears it.
    QVERIFY(sender.Send(port, "ping"));
    QTRY_COMPARE(listener.recorder.datagrams, std::vector<std::string>{"ping"});
}

void TestUdpServer::portHeldElsewhereReportsAddressInUse()
{
    Listener listener;
    // Made after the listener, which picks the port, and before the open, which must find it
    // taken. It keeps the port until the test ends.
    const udptest::PortHolder holder(listener.port);
    QVERIFY(holder.Holds());

    QCOMPARE(listener.Open(), ListenerState::Closed);
    const udptest::Recorder& recorder = listener.recorder;
    // Listener::Open puts the error of a failed open into the recorder, so it is looked for there
    // like an error met while reading.
    QCOMPARE(recorder.errors.size(), std::size_t(1));
    QCOMPARE(recorder.errors.front().code, 10048);
    QCOMPARE(recorder.errors.front().text, std::string("Address already in use"));
}

void TestUdpServer::bindAddressDecidesWhatIsHeard_data()
{
    // An empty `bind` means that no address is set at all, which is a case of its own beside
    // setting 0.0.0.0.
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sender");

    // {port} is the sending socket's port; no sender: the datagram is not heard.
    QTest::newRow("127.0.0.1") << "127.0.0.1"
                               << "127.0.0.1"
                               << "127.0.0.1:{port}";
    QTest::newRow("::1") << "::1"
                         << "::1"
                         << "[::1]:{port}";
    QTest::newRow("127.0.0.1 does not hear 127.0.0.2") << "127.0.0.1"
                                                       << "127.0.0.2"
                                                       << "";
    QTest::newRow("127.0.0.1 does not hear ::1") << "127.0.0.1"
                                                 << "::1"
                                                 << "";
    QTest::newRow("::1 does not hear 127.0.0.1") << "::1"
                                                 << "127.0.0.1"
                                                 << "";
    QTest::newRow("127.0.0.2 alone") << "127.0.0.2"
                                     << "127.0.0.2"
                                     << "127.0.0.1:{port}";
    QTest::newRow("default hears every IPv4 address") << ""
                                                      << "127.0.0.2"
                                                      << "127.0.0.1:{port}";
    QTest::newRow("0.0.0.0 set") << "0.0.0.0"
                                 << "127.0.0.2"
                                 << "127.0.0.1:{port}";
    QTest::newRow(":: hears IPv6") << "::"
                                   << "::1"
                                   << "[::1]:{port}";
    QTest::newRow(":: hears IPv4 as IPv4") << "::"
                                           << "127.0.0.1"
                                           << "127.0.0.1:{port}";
}

void TestUdpServer::bindAddressDecidesWhatIsHeard()
{
    QFETCH(QString, bind);
    QFETCH(QString, to);
    QFETCH(QString, sender);

    const net::Address target = udptest::AddressOf(to.toStdString());
    Listener listener;
    if (!bind.isEmpty())
        listener.server->SetBindAddress(udptest::AddressOf(bind.toStdString()));
    const net::Address bound =
        bind.isEmpty() ? net::Address::AnyIPv4() : udptest::AddressOf(bind.toStdString());
    if ((bound.family == net::Family::IPv6 || target.family == net::Family::IPv6) &&
        !udptest::HasIPv6Loopback())
        QSKIP("this machine has no IPv6 loopback address");
    if (bind == "::" && target.family == net::Family::IPv4 && !DualStackByDefault())
        QSKIP("IPv6 sockets hear no IPv4 here (net.ipv6.bindv6only is set)");

    QCOMPARE(listener.Open(), ListenerState::Listening);
    QCOMPARE(QString::fromStdString(listener.server->ListeningAddress()), bind);

    Sender probe(target.family);
    // UDP accepts a datagram that nobody listens for, so this succeeds in the rows where the probe
    // must go unheard too.
    QVERIFY(probe.SendTo(target, listener.port, "probe"));
    // A datagram that is heard for sure, after which the probe has had its chance.
    const net::Address heard = bound.IsAny() ? udptest::Loopback(bound.family) : bound;
    Sender marker(heard.family);
    QVERIFY(marker.SendTo(heard, listener.port, "marker"));

    const udptest::Recorder& recorder = listener.recorder;
    QTRY_VERIFY(!recorder.datagrams.empty() && recorder.datagrams.back() == "marker");
    QVERIFY(recorder.errors.empty());
    // Here the marker has arrived alone, which shows that the probe was not merely late.
    if (sender.isEmpty()) {
        QCOMPARE(recorder.datagrams, std::vector<std::string>{"marker"});
        return;
    }
    QCOMPARE(recorder.datagrams, (std::vector<std::string>{"probe", "marker"}));
    QVERIFY(recorder.reads.front().received);
    QCOMPARE(QString::fromStdString(recorder.reads.front().sender),
             QString(sender).replace("{port}", QString::number(probe.LocalPort())));
}

void TestUdpServer::addressNotOnThisMachineCannotBeBound()
{
    // From the documentation range: no machine has it.
    Listener listener;
    // Setting the address reports nothing yet; it is the open that tries to bind it and fails.
    listener.server->SetBindAddress(udptest::AddressOf("192.0.2.1"));
    QCOMPARE(listener.Open(), ListenerState::Closed);
    QCOMPARE(listener.recorder.errors.size(), std::size_t(1));
    QCOMPARE(listener.recorder.errors.front().code, 10049);
    QCOMPARE(listener.recorder.errors.front().text, std::string("Can't assign requested address"));
}

void TestUdpServer::arrivalTimeIsWhenTheKernelTookItIn()
{
    Listener listener;
    QCOMPARE(listener.Open(), ListenerState::Listening);
    // The kernel starts stamping a moment after the first socket of the machine asks it to.
    QTest::qWait(50);

    Sender sender;
    const std::int64_t before = feed::NowUtcMicros();
    QVERIFY(sender.Send(listener.port, "stamped"));
    const std::int64_t sent = feed::NowUtcMicros();
    // Held back, so a time taken at the read would be this much later than the sending.
    QTest::qSleep(300);
    QTRY_COMPARE(listener.recorder.reads.size(), std::size_t(1));
    const std::int64_t read = feed::NowUtcMicros();

    const std::int64_t arrival = listener.recorder.reads.front().arrivalMicros;
    QVERIFY2(arrival >= before && arrival <= sent + 100'000,
             qPrintable(QString("arrival %1 us after sending began, sending took %2 us")
                            .arg(arrival - before)
                            .arg(sent - before)));
    QVERIFY(arrival <= read);
}

void TestUdpServer::kernelDropsCountWhatTheFullQueueRefused()
{
    auto faults = std::make_shared<udptest::Faults>();
    // The system raises this to its smallest queue, room for a handful of datagrams.
    faults->receiveBufferBytes = 1;
    Listener listener(faults);
    udptest::Recorder& recorder = listener.recorder;
    QCOMPARE(listener.Open(), ListenerState::Listening);
    const int socket = listener.server->SocketDescriptor();
    QCOMPARE(listener.server->KernelDrops(), 0u);

    // No events are handled meanwhile: nothing is read while the queue overflows.
    Sender sender;
    const int sent = 100;
    for (int i = 0; i < sent; ++i)
        QVERIFY(sender.Send(listener.port, std::string(200, 'x')));
    QTRY_VERIFY(!recorder.datagrams.empty());
    QTRY_COMPARE(SocketFigure(socket, SK_MEMINFO_RMEM_ALLOC), 0L);
    const int received = int(recorder.datagrams.size());
    QVERIFY2(received < sent, "the queue took every datagram: nothing overflowed");
    // Every datagram that was queued was queued before the first drop.
    QCOMPARE(listener.server->KernelDrops(), 0u);
    // The socket itself tells of them once its queue is read.
    listener.server->AskKernelDrops();
    QCOMPARE(listener.server->KernelDrops(), std::uint32_t(sent - received));

    QVERIFY(sender.Send(listener.port, "after the overflow"));
    QTRY_COMPARE(recorder.datagrams.size(), std::size_t(received + 1));
    QCOMPARE(recorder.datagrams.back(), std::string("after the overflow"));
    QCOMPARE(listener.server->KernelDrops(), std::uint32_t(sent - received));
    QCOMPARE(recorder.reads.back().kernelDrops, std::uint32_t(sent - received));
    QCOMPARE(SocketFigure(socket, SK_MEMINFO_DROPS), long(sent - received));
    QVERIFY(recorder.errors.empty());

    // A new socket starts counting afresh.
    listener.server->Close();
    QCOMPARE(listener.Open(), ListenerState::Listening);
    QCOMPARE(listener.server->KernelDrops(), 0u);
}

void TestUdpServer::closeDropsQueuedDatagramsAndNotifications()
{
    Listener listener;
    UdpListener& server = *listener.server;
    QCOMPARE(listener.Open(), ListenerState::Listening);

    Sender sender;
    for (const char* text : {"old 1", "old 2", "old 3"})
        QVERIFY(sender.Send(listener.port, text));
    // No events have run since the sends, so all three datagrams are still in the socket's queue
    // and go with it.
    server.Close();
    QCOMPARE(server.State(), ListenerState::Closed);
    // Gives a notification left over from the closed socket its chance to fire before the port is
    // opened again.
    QCoreApplication::processEvents();

    QCOMPARE(listener.Open(), ListenerState::Listening);
    QVERIFY(sender.Send(listener.port, "fresh"));
    QTRY_COMPARE(listener.recorder.datagrams.size(), std::size_t(1));
    // Anything surviving from before the close would have come first, so "fresh" at the front
    // shows that the old datagrams are gone.
    QCOMPARE(listener.recorder.datagrams.front(), std::string("fresh"));
    QVERIFY(listener.recorder.errors.empty());
}

void TestUdpServer::closeFromInsideTheHandlerStopsDelivery()
{
    Listener listener;
    udptest::Recorder& recorder = listener.recorder;
    UdpListener& server = *listener.server;
    // The handler below records in the recorder's place; with both connected each datagram would
    // be listed twice.
    recorder.Detach(server);
    QObject::connect(&server, &UdpListener::datagramRead, &server,
                     [&recorder, &server](const udp::Datagram& read) {
                         // The bytes are stored before Close, which runs while the listener is
                         // still in the middle of emitting this signal.
                         recorder.datagrams.push_back(read.bytes);
                         server.Close();
                     });
    QCOMPARE(listener.Open(), ListenerState::Listening);

    Sender sender;
    for (const char* text : {"one", "two", "three"})
        QVERIFY(sender.Send(listener.port, text));
    QTRY_COMPARE(listener.server->State(), ListenerState::Closed);
    // "two" and "three" were sent before the first was read. One more round of events would bring
    // them out if closing had left anything active.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.datagrams, std::vector<std::string>{"one"});
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::trickleBetweenRestsIsServedInOrder()
{
    // Each datagram finds the queue dry behind it, so the listener rests after it and the next one
    // waits for the rest to end; the last one closes the listener from inside its own delivery.
    Listener listener;
    const std::uint16_t port = listener.port;
    udptest::Recorder& recorder = listener.recorder;
    const std::string last = "closes";
    UdpListener& server = *listener.server;
    // Detached so that the handler alone records, and the list can be compared with `sent` entry
    // by entry.
    recorder.Detach(server);
    QObject::connect(&server, &UdpListener::datagramRead, &server,
                     [&recorder, &server, &last](const udp::Datagram& read) {
                         recorder.datagrams.push_back(read.bytes);
                         if (recorder.datagrams.back() == last)
                             server.Close();
                     });
    QCOMPARE(listener.Open(), ListenerState::Listening);

    Sender sender;
    std::vector<std::string> sent;
    for (int i = 0; i < 30; ++i) {
        sent.push_back("trickle " + std::to_string(i));
        QVERIFY(sender.Send(port, sent.back()));
        // Ten of the gaps are 1 ms and twenty are 5 ms, so the datagrams do not arrive at an even
        // pace. qWait runs events, which lets the listener read between the sends.
        QTest::qWait(i % 3 == 0 ? 1 : 5);
    }
    QVERIFY(sender.Send(port, last));
    sent.push_back(last);
    // No events run between this send and the one before it, so it is already queued when "closes"
    // is delivered. It is left out of `sent` because it must not come out.
    QVERIFY(sender.Send(port, "after the close"));
    QTRY_COMPARE(listener.server->State(), ListenerState::Closed);
    // Goes on running events after the close, so that a delivery still pending from a rest would
    // show up in the comparison.
    QTest::qWait(30);
    QCOMPARE(recorder.datagrams, sent);
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::openAndCloseOnlyActInTheirState()
{
    Listener listener;

    // Closing a listener that was never opened has to leave it closed and still able to open.
    listener.server->Close();
    QCOMPARE(listener.server->State(), ListenerState::Closed);

    QCOMPARE(listener.Open(), ListenerState::Listening);

    // A second open must neither throw for a bad port nor take another socket.
    QCOMPARE(listener.Open("not a port"), ListenerState::Listening);
    QVERIFY(listener.recorder.errors.empty());

    Sender sender;
    // Goes to the port of the first open, which shows that its socket is still the one being
    // served.
    QVERIFY(sender.Send(listener.port, "still here"));
    QTRY_COMPARE(listener.recorder.datagrams, std::vector<std::string>{"still here"});
}

void TestUdpServer::destructionReleasesThePort()
{
    Listener listener;
    QCOMPARE(listener.Open(), ListenerState::Listening);
    // Checked while the listener is open, since the same check after the destruction would mean
    // nothing if the port had never been taken.
    QVERIFY(!udptest::PortIsFree(listener.port));
    // Destroyed without a Close, so the destructor itself has to give up the socket.
    listener.server.reset();
    QVERIFY(udptest::PortIsFree(listener.port));
}

// Qt Test calls this before each test function and each row of its table, so the pattern applies
// to all of them.
void TestUdpServer::init()
{
    // A notifier left on a closed descriptor only shows as this warning.
    QTest::failOnWarning(QRegularExpression("QSocketNotifier"));
}

// Sets up a QCoreApplication without a GUI, whose event loop the socket notifications and the QTRY
// waits depend on.
QTEST_GUILESS_MAIN(TestUdpServer)
#include "tst_udp_server.moc"
