#include "feed/FeedRecordLines.h"
#include "feed/WinsockErrors.h"
#include "platform/udp/UdpListener.h"
#include "tests/udp/UdpTestSupport.h"

#include <QtTest>

#include <netdb.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using udp::ListenerState;
using udp::OpenResult;
using udp::UdpListener;
using udptest::Call;
using udptest::Faults;
using udptest::FreeUdpPort;
using udptest::Recorder;
using udptest::Sender;

Q_DECLARE_METATYPE(udptest::Call)
Q_DECLARE_METATYPE(udp::OpenResult::Outcome)
Q_DECLARE_METATYPE(udp::HostQuery)

namespace {

// A listener over a socket layer that the test can make fail, with its events recorded.
struct Rig : udptest::Listener {
    // The base gets its own fresh Faults, so no armed failure or call count passes from one Rig to
    // the next. The listener is built here too, which is too early for a test that wants start-up
    // to fail; such tests build their listener by hand.
    Rig() : Listener(std::make_shared<Faults>()) {}
};

// Copies by length and not up to the first NUL, since one of the port texts has a NUL inside it
// that must reach the listener.
std::string ToString(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Keeps the order and any mix of families, which the tests compare against the joins seen. The
// parse error is dropped, so the texts in the tables must be valid groups.
std::vector<net::Group> GroupsOf(const QStringList& texts)
{
    std::vector<net::Group> groups;
    for (const QString& text : texts) {
        std::string error;
        groups.push_back(net::ParseGroup(text.toStdString(), error).value());
    }
    return groups;
}

// Sets the address to listen on (none for an empty text) and the groups to join; the family that the
// listener then hears.
net::Family Configure(UdpListener& server, const QString& listen, const QStringList& groups)
{
    const std::vector<net::Group> joined = GroupsOf(groups);
    // Set before the early return below, so that the groups are in place whether or not there is
    // an address.
    server.SetGroups(joined);
    if (!listen.isEmpty()) {
        const net::Address address = udptest::AddressOf(listen.toStdString());
        server.SetBindAddress(address);
        return address.family;
    }
    // Without an address the first group decides: {"ff15::1234%lo"} gives IPv6, and no groups at
    // all give IPv4. For groups of both families this is merely the first one's, which matters
    // little because such an open is refused.
    return joined.empty() ? net::Family::IPv4 : joined.front().address.family;
}

} // namespace

class TestUdpServerFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void failedStartupLeavesListenerInert();
    void failedOpenStepIsReportedAndReleasesTheSocket_data();
    void failedOpenStepIsReportedAndReleasesTheSocket();
    void groupOfAnotherFamilyIsRefusedBeforeAnySocket_data();
    void groupOfAnotherFamilyIsRefusedBeforeAnySocket();
    void openStepsFollowTheListeningAddress_data();
    void openStepsFollowTheListeningAddress();
    void bindAddressTakesEffectAtTheNextOpen();
    void refusedOptionalStepStillListens_data();
    void refusedOptionalStepStillListens();
    void datagramsNobodyHearsAreDiscarded();
    void socketsOwnDropCountIsTakenOnceNoDatagramWaits();
    void failedReadIsReportedAndLaterDatagramsStillArrive_data();
    void failedReadIsReportedAndLaterDatagramsStillArrive();
    void failedCloseKeepsListeningUntilAClosingRetry_data();
    void failedCloseKeepsListeningUntilAClosingRetry();
    void destructionClosesTheSocketAfterFailedCloses_data();
    void destructionClosesTheSocketAfterFailedCloses();
    void hostQueries_data();
    void hostQueries();
    void resolvesPortToItsLow16BitsServiceNamesFirst_data();
    void resolvesPortToItsLow16BitsServiceNamesFirst();
    void unresolvablePortIsRefusedBeforeAnySocketExists_data();
    void unresolvablePortIsRefusedBeforeAnySocketExists();
    void openSaysWhatItCameTo_data();
    void openSaysWhatItCameTo();
    void hangingResolverHoldsUpNobody();
    void questionsShareTheAnswerInFlight_data();
    void questionsShareTheAnswerInFlight();
    void goingWaitsForTheQuestionInFlightAndDropsTheRest();
};

void TestUdpServerFaults::failedStartupLeavesListenerInert()
{
    auto faults = std::make_shared<Faults>();
    faults->Fail(Call::Startup, EFAULT);
    Recorder recorder;
    UdpListener server(udptest::MakeFaultyApi(faults));
    recorder.Attach(server);

    QCOMPARE(server.State(), ListenerState::NotStarted);
    QVERIFY(server.Startup().version.empty());
    QVERIFY(server.Startup().description.empty());
    QVERIFY(server.Startup().systemStatus.empty());

    const udp::LocalHost host = udptest::LookUpLocalHost(server, udp::HostQuery::NameAndAddress);
    QCOMPARE(host.name, std::string());
    QCOMPARE(host.address, std::string());
    for (const int code : {host.nameError, host.addressError}) {
        QCOMPARE(code, 10093);
        QCOMPARE(feed::WinsockErrorText(code), std::string_view("Winsock not initialized"));
    }
    QCOMPARE(faults->Count(Call::HostName), 0);

    // Not even an unparsable port may count once the layer never started.
    QCOMPARE(server.Open("not a port").outcome, OpenResult::Outcome::NotStarted);
    server.Close();
    QCOMPARE(server.State(), ListenerState::NotStarted);
    QCOMPARE(faults->Count(Call::OpenSocket), 0);
    QVERIFY(recorder.errors.empty());
}

// Each row names the call to refuse, the errno it gives, the Winsock code and text expected for
// it, and the number of closes that must follow. That number is 0 when creating the socket fails,
// as there is no descriptor yet, and 1 for a failure at a later step.
void TestUdpServerFaults::failedOpenStepIsReportedAndReleasesTheSocket_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("closes");
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QStringList>("groups");

    const QStringList none;
    QTest::newRow("socket creation") << Call::OpenSocket << EMFILE << 10024 << "Too many open files" << 0
                                     << "" << none;
    QTest::newRow("notification request")
        << Call::SetNonBlocking << EBADF << 10009 << "Bad file number" << 1 << "" << none;
    QTest::newRow("broadcast option")
        << Call::EnableBroadcast << ENOPROTOOPT << 10042 << "Protocol not available" << 1 << "" << none;
    QTest::newRow("bind refused") << Call::Bind << EACCES << 10013 << "Permission denied" << 1 << "" << none;
    QTest::newRow("bind address") << Call::Bind << EADDRNOTAVAIL << 10049 << "Can't assign requested address"
                                  << 1 << "" << none;
    QTest::newRow("IPv6 socket creation")
        << Call::OpenSocket << EAFNOSUPPORT << 10047 << "Address family not supported" << 0 << "::1" << none;
    QTest::newRow("bind on ::1") << Call::Bind << EADDRINUSE << 10048 << "Address already in use" << 1
                                 << "::1" << none;
    QTest::newRow("group join") << Call::JoinGroup << ENOBUFS << 10055 << "No buffer space available" << 1
                                << "" << QStringList{"239.1.2.3"};
    // Two groups, so that the first join succeeds and the second is refused; the socket must be
    // closed even though it is already a member of one group.
    QTest::newRow("second group join")
        << Call::JoinGroup << EADDRNOTAVAIL << 10049 << "Can't assign requested address" << 1 << ""
        << QStringList{"239.1.2.3%lo", "239.1.2.4%lo"};
    QTest::newRow("IPv6 group join") << Call::JoinGroup << EINVAL << 10022 << "Invalid argument" << 1 << ""
                                     << QStringList{"ff15::1234%lo"};
}

// Fails one required step, checks that the port is free again, then opens the same listener a
// second time. The fault is armed for a single failure, so the retry gets through. For joins it is
// also told how many calls to let pass first: with two groups that is 2 - 1 = 1, so the second
// join fails.
void TestUdpServerFaults::failedOpenStepIsReportedAndReleasesTheSocket()
{
    QFETCH(Call, call);
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, closes);

    QFETCH(QString, listen);
    QFETCH(QStringList, groups);

    Rig rig;
    const std::uint16_t port = rig.port;
    const net::Family family = Configure(*rig.server, listen, groups);
    // Rows that listen on IPv6 end by sending a datagram over the IPv6 loopback, which a machine
    // without one cannot do.
    if (family == net::Family::IPv6 && !udptest::HasIPv6Loopback())
        QSKIP("this machine has no IPv6 loopback address");
    // Multicast stays inside the namespaces of the multicast tests.
    rig.faults->joinRecordsOnly = true;
    // Of several groups, the last join fails after the others went through.
    rig.faults->Fail(call, error, 1, call == Call::JoinGroup ? int(groups.size()) - 1 : 0);
    QCOMPARE(rig.Open(), ListenerState::Closed);
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
    QCOMPARE(rig.recorder.errors.front().code, code);
    QCOMPARE(QString::fromStdString(rig.recorder.errors.front().text), text);
    // Counted before the retry, so the number belongs to the failed attempt alone.
    QCOMPARE(rig.faults->Count(Call::Close), closes);
    // A step that failed ends the open: no later step may take the port.
    if (call != Call::Bind && call != Call::JoinGroup)
        QCOMPARE(rig.faults->Count(Call::Bind), 0);
    QVERIFY(udptest::PortIsFree(port));

    // Nothing of the failed attempt may linger: the next open listens normally.
    QCOMPARE(rig.Open(), ListenerState::Listening);
    // The sender has to match the family the listener hears. It sends to the loopback address and
    // not to a group, because the joins were only recorded and the kernel would deliver no group
    // traffic.
    Sender sender(family);
    QVERIFY(sender.SendTo(udptest::Loopback(family), port, "after retry"));
    QTRY_COMPARE(rig.recorder.datagrams, std::vector<std::string>{"after retry"});
    // Still the one error from the first attempt; the retry added none.
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
}

void TestUdpServerFaults::groupOfAnotherFamilyIsRefusedBeforeAnySocket_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("IPv6 group on 127.0.0.1") << "127.0.0.1" << QStringList{"ff15::1234"};
    QTest::newRow("IPv6 group on 0.0.0.0 set") << "0.0.0.0" << QStringList{"ff15::1234"};
    QTest::newRow("IPv4 group on ::1") << "::1" << QStringList{"239.1.2.3"};
    QTest::newRow("IPv4 group on ::") << "::" << QStringList{"239.1.2.3"};
    QTest::newRow("groups of both families") << "" << QStringList{"239.1.2.3", "ff15::1234"};
}

// The conflict shows from the configuration alone, so it must be reported with the code for an
// unsupported family before a socket is created. Leaving it to the join would mean opening and
// binding a socket for nothing.
void TestUdpServerFaults::groupOfAnotherFamilyIsRefusedBeforeAnySocket()
{
    QFETCH(QString, listen);
    QFETCH(QStringList, groups);

    Rig rig;
    Configure(*rig.server, listen, groups);
    QCOMPARE(rig.Open(), ListenerState::Closed);
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
    QCOMPARE(rig.recorder.errors.front().code, 10047);
    QCOMPARE(rig.recorder.errors.front().text, std::string("Address family not supported"));
    QCOMPARE(rig.faults->Count(Call::OpenSocket), 0);
}

void TestUdpServerFaults::openStepsFollowTheListeningAddress_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("broadcast");

    const QStringList none;
    QTest::newRow("default") << "" << none << false << "0.0.0.0" << true;
    QTest::newRow("127.0.0.1") << "127.0.0.1" << none << false << "127.0.0.1" << true;
    QTest::newRow("::1") << "::1" << none << true << "::1" << false;
    QTest::newRow("link-local with its interface") << "fe80::1%lo" << none << true << "fe80::1%lo" << false;
    QTest::newRow("IPv4 groups on the default")
        << "" << QStringList{"239.1.2.3", "239.1.2.4%lo"} << false << "0.0.0.0" << true;
    QTest::newRow("IPv6 group on the default") << "" << QStringList{"ff15::1234%lo"} << true << "::" << false;
    QTest::newRow("IPv4 group on its own address")
        << "239.1.2.3" << QStringList{"239.1.2.3"} << false << "239.1.2.3" << true;
    QTest::newRow("IPv6 group on ::1") << "::1" << QStringList{"ff15::1234"} << true << "::1" << false;
}

// Opens once with binds and joins only recorded, then compares the recorded calls with the row.
// This lets rows use addresses the machine need not own, such as fe80::1%lo.
void TestUdpServerFaults::openStepsFollowTheListeningAddress()
{
    QFETCH(QString, listen);
    QFETCH(QStringList, groups);
    QFETCH(bool, ipv6);
    QFETCH(QString, bound);
    QFETCH(bool, broadcast);

    Rig rig;
    Configure(*rig.server, listen, groups);
    rig.faults->bindRecordsOnly = true;
    rig.faults->joinRecordsOnly = true;
    QCOMPARE(rig.Open(), ListenerState::Listening);
    QVERIFY(rig.recorder.errors.empty());

    const Faults& seen = *rig.faults;
    // Comparing the whole list also proves that exactly one socket was opened, with no second try
    // in the other family.
    QCOMPARE(seen.openedFamilies, std::vector<net::Family>{ipv6 ? net::Family::IPv6 : net::Family::IPv4});
    QCOMPARE(seen.boundAddresses.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(net::AddressText(seen.boundAddresses.front())), bound);
    QCOMPARE(seen.boundPorts, std::vector<std::uint16_t>{rig.port});
    QCOMPARE(seen.Count(Call::EnableBroadcast), broadcast ? 1 : 0);
    QCOMPARE(seen.Count(Call::EnableArrivalTimes), 1);
    QCOMPARE(seen.Count(Call::EnableDropCounts), 1);
    // Only a listener with groups of its own keeps out the groups of others.
    QCOMPARE(seen.Count(Call::RestrictToJoinedGroups), groups.isEmpty() ? 0 : 1);
    QCOMPARE(seen.joinedGroups, GroupsOf(groups));
    // ListeningAddress gives back what was configured, not what was bound: with no address set it
    // is empty although the socket is bound to 0.0.0.0.
    QCOMPARE(QString::fromStdString(rig.server->ListeningAddress()), listen);
    QCOMPARE(rig.server->KernelDrops(), 0u);
}

void TestUdpServerFaults::bindAddressTakesEffectAtTheNextOpen()
{
    Rig rig;
    UdpListener& server = *rig.server;
    rig.faults->bindRecordsOnly = true;
    server.SetBindAddress(udptest::AddressOf("127.0.0.1"));
    QCOMPARE(rig.Open(), ListenerState::Listening);
    QCOMPARE(server.ListeningAddress(), std::string("127.0.0.1"));

    server.SetBindAddress(udptest::AddressOf("127.0.0.2"));
    // The new address is only stored for now; reporting it here would claim an address the open
    // socket is not bound to.
    QCOMPARE(server.ListeningAddress(), std::string("127.0.0.1"));
    server.Close();
    QCOMPARE(server.ListeningAddress(), std::string());
    rig.Open();
    QCOMPARE(server.ListeningAddress(), std::string("127.0.0.2"));

    server.Close();
    server.SetBindAddress(std::nullopt);
    rig.Open();
    QCOMPARE(server.ListeningAddress(), std::string());
    std::vector<std::string> bound;
    for (const net::Address& address : rig.faults->boundAddresses)
        bound.push_back(net::AddressText(address));
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(bound, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "0.0.0.0"}));
    QVERIFY(rig.recorder.errors.empty());
}

// These steps improve reception but are not needed for it, so their refusal must not end the open.
// The last row needs a group, because the restriction is requested only when there are groups.
void TestUdpServerFaults::refusedOptionalStepStillListens_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("receive buffer") << Call::SetReceiveBuffer << ENOBUFS << QStringList();
    QTest::newRow("arrival times") << Call::EnableArrivalTimes << ENOPROTOOPT << QStringList();
    QTest::newRow("drop counts") << Call::EnableDropCounts << ENOPROTOOPT << QStringList();
    QTest::newRow("only joined groups")
        << Call::RestrictToJoinedGroups << ENOPROTOOPT << QStringList{"239.1.2.3"};
}

void TestUdpServerFaults::refusedOptionalStepStillListens()
{
    QFETCH(Call, call);
    QFETCH(int, error);
    QFETCH(QStringList, groups);

    Rig rig;
    const std::uint16_t port = rig.port;
    Configure(*rig.server, "", groups);
    rig.faults->joinRecordsOnly = true;
    rig.faults->Fail(call, error);
    QCOMPARE(rig.Open(), ListenerState::Listening);
    QCOMPARE(rig.faults->Count(call), 1);
    QVERIFY(rig.recorder.errors.empty());

    Sender sender;
    const std::int64_t sent = feed::NowUtcMicros();
    QVERIFY(sender.Send(port, "small queue"));
    // Held back, so that a time taken at the read shows.
    QTest::qSleep(100);
    QTRY_COMPARE(rig.recorder.datagrams, std::vector<std::string>{"small queue"});
    const udp::Datagram& read = rig.recorder.reads.front();
    QVERIFY(read.received);
    QCOMPARE(read.sender, "127.0.0.1:" + std::to_string(sender.LocalPort()));
    // Without the kernel's time the read's own stands in.
    if (call == Call::EnableArrivalTimes)
        QVERIFY(read.arrivalMicros >= sent + 100'000);
}

// With nobody attached, an arriving datagram must still be read off the socket and dropped. If it
// stayed queued, it would be handed to whoever attaches later, ahead of newer data.
void TestUdpServerFaults::datagramsNobodyHearsAreDiscarded()
{
    Rig rig;
    const std::uint16_t port = rig.port;
    rig.recorder.Detach(*rig.server);
    rig.Open();
    Sender sender;
    QVERIFY(sender.Send(port, "unheard"));
    // Waits until the read has happened, so that "unheard" is gone before the recorder is attached
    // again.
    QTRY_COMPARE(rig.faults->Count(Call::Receive), 1);

    rig.recorder.Attach(*rig.server);
    QVERIFY(sender.Send(port, "heard"));
    // Compares the whole list, so a late delivery of "unheard" would fail the test.
    QTRY_COMPARE(rig.recorder.datagrams, std::vector<std::string>{"heard"});
}

void TestUdpServerFaults::socketsOwnDropCountIsTakenOnceNoDatagramWaits()
{
    Rig rig;
    QCOMPARE(rig.Open(), ListenerState::Listening);
    UdpListener& server = *rig.server;
    // A datagram still queued may have come before the drops: it tells of them itself, or it does not.
    rig.faults->queueState = udp::QueueState{7, 1200};
    server.AskKernelDrops();
    QCOMPARE(server.KernelDrops(), 0u);
    rig.faults->queueState = udp::QueueState{7, 0};
    server.AskKernelDrops();
    QCOMPARE(server.KernelDrops(), 7u);
    // The count never goes back, and a socket that cannot say leaves it as it was.
    rig.faults->queueState = udp::QueueState{3, 0};
    server.AskKernelDrops();
    QCOMPARE(server.KernelDrops(), 7u);
    rig.faults->queueState = udp::QueueState{9, 0};
    rig.faults->Fail(Call::ReadQueueState, ENOPROTOOPT);
    server.AskKernelDrops();
    QCOMPARE(server.KernelDrops(), 7u);
    // The close takes it whatever waits: nothing more is read.
    rig.faults->queueState = udp::QueueState{12, 5000};
    server.Close();
    QCOMPARE(server.State(), ListenerState::Closed);
    QCOMPARE(server.KernelDrops(), 12u);
    server.AskKernelDrops();
    QCOMPARE(server.KernelDrops(), 12u);
    QVERIFY(rig.recorder.errors.empty());
}

// Three ways for a read to go wrong: the receive itself fails, an error is already pending on the
// socket, or asking for that pending error fails. In the second no call fails, so Call::Startup
// only marks the row and the test sets pendingError instead.
void TestUdpServerFaults::failedReadIsReportedAndLaterDatagramsStillArrive_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onDataSeesFailure");

    QTest::newRow("receive fails") << Call::Receive << ENOMEM << 10055 << "No buffer space available" << true;
    QTest::newRow("error pending on the socket")
        << Call::Startup /* unused */ << ECONNREFUSED << 10061 << "Connection refused" << false;
    QTest::newRow("pending error cannot be read")
        << Call::TakePendingError << ENOTSOCK << 10038 << "Socket operation on nonsocket" << false;
}

// Sends one datagram after arming one fault and expects exactly one error and then the datagram.
// The failure does not use up the datagram: in the first row the refused receive gives an empty
// entry and the next read still finds "payload". The listener stays open throughout.
void TestUdpServerFaults::failedReadIsReportedAndLaterDatagramsStillArrive()
{
    QFETCH(Call, call);
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, onDataSeesFailure);

    Rig rig;
    const std::uint16_t port = rig.port;
    // Opened before the fault is armed, so that the fault meets the read and not a step of the
    // open.
    QCOMPARE(rig.Open(), ListenerState::Listening);
    if (call == Call::Startup)
        rig.faults->pendingError = error;
    else
        rig.faults->Fail(call, error);

    Sender sender;
    QVERIFY(sender.Send(port, "payload"));
    // The emptiness check comes first because back() on an empty vector is undefined. Waiting for
    // "payload" as the last entry lets the failed read's empty entry come before it.
    QTRY_VERIFY(!rig.recorder.datagrams.empty() && rig.recorder.datagrams.back() == "payload");

    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
    QCOMPARE(rig.recorder.errors.front().code, code);
    QCOMPARE(QString::fromStdString(rig.recorder.errors.front().text), text);
    // A failed receive still came as a datagram, an empty one; an error notification never does.
    const std::vector<std::string> expected =
        onDataSeesFailure ? std::vector<std::string>{"", "payload"} : std::vector<std::string>{"payload"};
    QCOMPARE(rig.recorder.datagrams, expected);
    // The received flag is what tells a failed read from a real datagram of zero length, as both
    // have empty contents.
    QCOMPARE(rig.recorder.reads.front().received, !onDataSeesFailure);
    QCOMPARE(rig.server->State(), ListenerState::Listening);
}

// A close has two parts that can fail: emptying the receive queue and closing the descriptor. Both
// must leave the listener in the same state.
void TestUdpServerFaults::failedCloseKeepsListeningUntilAClosingRetry_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("draining the queue") << Call::Receive << ENETDOWN << 10050 << "Network is down";
    QTest::newRow("closing the socket") << Call::Close << EINTR << 10004 << "Interrupted system call";
}

// A failed close leaves the state at Listening and the port taken, but reading has stopped; a
// second close finishes the job. The error is reported once, and the queued datagram is delivered
// at no point.
void TestUdpServerFaults::failedCloseKeepsListeningUntilAClosingRetry()
{
    QFETCH(Call, call);
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(QString, text);

    Rig rig;
    const std::uint16_t port = rig.port;
    QCOMPARE(rig.Open(), ListenerState::Listening);
    Sender sender;
    // No event loop runs between this send and the close, so the datagram is still unread when the
    // close begins.
    QVERIFY(sender.Send(port, "queued"));

    rig.faults->Fail(call, error);
    rig.server->Close();
    QCOMPARE(rig.server->State(), ListenerState::Listening);
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
    QCOMPARE(rig.recorder.errors.front().code, code);
    QCOMPARE(QString::fromStdString(rig.recorder.errors.front().text), text);
    QVERIFY(!udptest::PortIsFree(port));

    // Still Listening: an open does nothing, and the stopped notifications stay stopped.
    const int socketsBefore = rig.faults->Count(Call::OpenSocket);
    // Asks for a different port on purpose: the outcome is Listening because the old socket is
    // still held, and the unchanged socket count shows that the new port was not opened.
    QCOMPARE(rig.Open(std::to_string(FreeUdpPort())), ListenerState::Listening);
    QCOMPARE(rig.opened.outcome, OpenResult::Outcome::Listening);
    QCOMPARE(rig.faults->Count(Call::OpenSocket), socketsBefore);
    // Gives a notifier that was still active the chance to deliver the queued datagram, which must
    // not happen.
    QCoreApplication::processEvents();
    QVERIFY(rig.recorder.datagrams.empty());

    // The fault was armed for one failure and is used up, so this attempt succeeds and adds no
    // error.
    rig.server->Close();
    QCOMPARE(rig.server->State(), ListenerState::Closed);
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));
    QVERIFY(udptest::PortIsFree(port));
    QCoreApplication::processEvents();
    QVERIFY(rig.recorder.datagrams.empty());
}

void TestUdpServerFaults::destructionClosesTheSocketAfterFailedCloses_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("errorsDuringDestruction");

    // One failure: the close that destruction repeats succeeds.
    QTest::newRow("close failed once") << Call::Close << EINTR << 10004 << 1 << 0;
    // The drain fails again during destruction, and the socket is closed without it.
    QTest::newRow("drain keeps failing") << Call::Receive << ENETDOWN << 10050 << 2 << 1;
}

// Lets a close fail, then destroys the listener and checks that its port is free all the same.
// With two failures armed on the receive, the explicit close uses one and the destructor the
// other, which makes 1 + 1 = 2 errors; with one failure on the close, the destructor's attempt
// succeeds and the count stays at 1.
void TestUdpServerFaults::destructionClosesTheSocketAfterFailedCloses()
{
    QFETCH(Call, call);
    QFETCH(int, error);
    QFETCH(int, code);
    QFETCH(int, failures);
    QFETCH(int, errorsDuringDestruction);

    Rig rig;
    const std::uint16_t port = rig.port;
    QCOMPARE(rig.Open(), ListenerState::Listening);
    rig.faults->Fail(call, error, failures);
    rig.server->Close();
    QCOMPARE(rig.server->State(), ListenerState::Listening);
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1));

    // Destroys the listener alone; the recorder in the rig lives on and can still take an error
    // raised by the destructor.
    rig.server.reset();
    QVERIFY(udptest::PortIsFree(port));
    QCOMPARE(rig.recorder.errors.size(), std::size_t(1 + errorsDuringDestruction));
    for (const auto& reported : rig.recorder.errors)
        QCOMPARE(reported.code, code);
}

// The address is found by way of the host name, so a name failure also spoils an address query and
// is reported there with the same code. A name that was found but does not resolve gives an empty
// address with code 0.
void TestUdpServerFaults::hostQueries_data()
{
    QTest::addColumn<bool>("askAddress");
    QTest::addColumn<bool>("nameFails");
    QTest::addColumn<bool>("lookupFails");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("code");

    QTest::newRow("name") << false << false << false << false << 0;
    QTest::newRow("address") << true << false << false << false << 0;
    QTest::newRow("name fails: reported") << false << true << false << true << 10063;
    QTest::newRow("address without a name: reported") << true << true << false << true << 10063;
    QTest::newRow("address lookup fails: silent") << true << false << true << true << 0;
}

void TestUdpServerFaults::hostQueries()
{
    QFETCH(bool, askAddress);
    QFETCH(bool, nameFails);
    QFETCH(bool, lookupFails);
    QFETCH(bool, empty);
    QFETCH(int, code);

    Rig rig;
    if (nameFails)
        rig.faults->Fail(Call::HostName, ENAMETOOLONG);
    rig.faults->addressLookupFails = lookupFails;

    // The address alone, as Start asks; the name, as the first of the start-up report's two queries.
    const udp::LocalHost host = udptest::LookUpLocalHost(
        *rig.server, askAddress ? udp::HostQuery::Address : udp::HostQuery::NameAndAddress);
    const std::string value = askAddress ? host.address : host.name;
    const int reported = askAddress ? host.addressError : host.nameError;
    QCOMPARE(value, empty ? std::string() : askAddress ? rig.faults->hostAddress : rig.faults->hostName);
    QCOMPARE(reported, code);
    if (code != 0)
        QCOMPARE(feed::WinsockErrorText(code), std::string_view("File name is too long"));
    QVERIFY(rig.recorder.errors.empty());
}

// The number is read as 32 bits and its low 16 are kept: 70000 - 65536 = 4464, -65535 + 65536 = 1,
// and 2147483647 is $7FFFFFFF, whose low half $FFFF is 65535. A leading $ means hexadecimal, so
// $15B3 is 5555.
void TestUdpServerFaults::resolvesPortToItsLow16BitsServiceNamesFirst_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");

    QTest::newRow("decimal") << QByteArray("5555") << 5555;
    QTest::newRow("hex equals decimal") << QByteArray("$15B3") << 5555;
    QTest::newRow("65536 is port 0") << QByteArray("65536") << 0;
    QTest::newRow("70000 wraps") << QByteArray("70000") << 4464;
    QTest::newRow("-1 is 65535") << QByteArray("-1") << 65535;
    QTest::newRow("-65535 is 1") << QByteArray("-65535") << 1;
    QTest::newRow("all 32 bits") << QByteArray("$FFFFFFFF") << 65535;
    QTest::newRow("int32 max") << QByteArray("2147483647") << 65535;
    QTest::newRow("int32 min") << QByteArray("-2147483648") << 0;
    // The test registers a service called "4242" on port 12345, so getting 12345 proves that names
    // are looked up before the text is read as a number.
    QTest::newRow("digits naming a service") << QByteArray("4242") << 12345;
    QTest::newRow("service from the database") << QByteArray("domain") << 53;
}

void TestUdpServerFaults::resolvesPortToItsLow16BitsServiceNamesFirst()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);

    if (text == "domain" && ::getservbyname("domain", "udp") == nullptr)
        QSKIP("no UDP entry for \"domain\" in this machine's services database");

    Rig rig;
    // Binds are only recorded, since real ones would need privileges for low ports such as 1 and
    // 53, and a real bind to port 0 would pick some free port.
    rig.faults->bindRecordsOnly = true;
    rig.faults->services["4242"] = 12345;
    QCOMPARE(rig.Open(ToString(text)), ListenerState::Listening);
    QCOMPARE(rig.faults->boundPorts, std::vector<std::uint16_t>{static_cast<std::uint16_t>(port)});
}

// Nothing is trimmed, so one trailing blank spoils a number. 2147483648 is one past the largest
// decimal accepted, although $FFFFFFFF passes as hexadecimal. The last text is given its length of
// 8 so that the NUL and the x after it are kept; cut at the NUL it would read "domain", which can
// name a real service.
void TestUdpServerFaults::unresolvablePortIsRefusedBeforeAnySocketExists_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("   ");
    QTest::newRow("trailing blank") << QByteArray("5555 ");
    QTest::newRow("unknown name") << QByteArray("no-such-service-here");
    QTest::newRow("0x alone") << QByteArray("0x");
    QTest::newRow("int32 max + 1") << QByteArray("2147483648");
    QTest::newRow("service name cut by NUL") << QByteArray("domain\0x", 8);
}

// The refusal comes back in the result, quoting the text unchanged: "5555 " gives "'5555 ' is not
// a valid integer value". No socket is made, no error event is raised, and the listener can still
// be opened afterwards.
void TestUdpServerFaults::unresolvablePortIsRefusedBeforeAnySocketExists()
{
    QFETCH(QByteArray, text);

    Rig rig;
    std::string expected(1, '\'');
    expected += ToString(text);
    expected += "' is not a valid integer value";
    const OpenResult opened = rig.server->Open(ToString(text));
    QCOMPARE(opened.outcome, OpenResult::Outcome::PortNotANumber);
    QCOMPARE(opened.message, expected);
    QCOMPARE(rig.faults->Count(Call::OpenSocket), 0);
    QCOMPARE(rig.server->State(), ListenerState::Closed);
    QVERIFY(rig.recorder.errors.empty());

    // Everything goes on unchanged after the error.
    QCOMPARE(rig.Open(), ListenerState::Listening);
}

// The failing call is an int, not a Call, so that -1 can stand for no failure. Only a failed step
// or a family conflict has a code; a bad port has just its message, and a layer that never started
// has neither.
void TestUdpServerFaults::openSaysWhatItCameTo_data()
{
    QTest::addColumn<QByteArray>("port"); // "": the rig's own
    QTest::addColumn<int>("failing");     // a Call, or -1 for none
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<OpenResult::Outcome>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    using Outcome = OpenResult::Outcome;
    const QStringList none;
    QTest::newRow("listening") << QByteArray() << -1 << 0 << none << false << Outcome::Listening << 0 << "";
    // The text "no port" would be refused on a closed listener. The second open must succeed
    // because an open listener does not look at the port at all.
    QTest::newRow("listening already, whatever the port")
        << QByteArray("no port") << -1 << 0 << none << true << Outcome::Listening << 0 << "";
    QTest::newRow("a step failed") << QByteArray() << int(Call::Bind) << EACCES << none << false
                                   << Outcome::Failed << 10013 << "Permission denied";
    QTest::newRow("groups of both families")
        << QByteArray() << -1 << 0 << QStringList{"239.1.2.3", "ff15::1234"} << false << Outcome::Failed
        << 10047 << "Address family not supported";
    QTest::newRow("port no number") << QByteArray("12 ") << -1 << 0 << none << false
                                    << Outcome::PortNotANumber << 0 << "'12 ' is not a valid integer value";
    QTest::newRow("socket layer never started")
        << QByteArray() << int(Call::Startup) << ENETDOWN << none << false << Outcome::NotStarted << 0 << "";
}

// Calls Open directly and checks the returned outcome, code and message together. The listener is
// built by hand so that a start-up failure can be armed before it exists.
void TestUdpServerFaults::openSaysWhatItCameTo()
{
    QFETCH(QByteArray, port);
    QFETCH(int, failing);
    QFETCH(int, error);
    QFETCH(QStringList, groups);
    QFETCH(bool, twice);
    QFETCH(OpenResult::Outcome, outcome);
    QFETCH(int, code);
    QFETCH(QString, message);

    auto faults = std::make_shared<Faults>();
    faults->joinRecordsOnly = true;
    if (failing >= 0)
        faults->Fail(Call(failing), error);
    Recorder recorder;
    UdpListener server(udptest::MakeFaultyApi(faults));
    recorder.Attach(server);
    server.SetGroups(GroupsOf(groups));
    const std::string own = std::to_string(FreeUdpPort());
    if (twice)
        QCOMPARE(server.Open(own).outcome, OpenResult::Outcome::Listening);
    const OpenResult opened = server.Open(port.isEmpty() ? own : ToString(port));
    QCOMPARE(opened.outcome, outcome);
    QCOMPARE(opened.error, code);
    QCOMPARE(QString::fromStdString(opened.message), message);
    // Compares two conditions, so the state must be Listening exactly when the outcome says so, in
    // failing rows as well.
    QCOMPARE(server.State() == ListenerState::Listening, outcome == OpenResult::Outcome::Listening);
    // What an open comes to is said once, in what it returns.
    QVERIFY(recorder.errors.empty());
}

void TestUdpServerFaults::hangingResolverHoldsUpNobody()
{
    auto faults = std::make_shared<Faults>();
    faults->HoldLookups();
    auto server = std::make_unique<UdpListener>(udptest::MakeFaultyApi(faults));
    const std::unique_ptr<udp::HostLookup> lookup = server->MakeHostLookup();

    const udp::HostTicket ticket = lookup->Ask(udp::HostQuery::Address);
    QTRY_COMPARE(faults->HeldLookups(), 1);
    // Held, it cannot answer, however long it is waited for; the listener goes without waiting for it.
    QVERIFY(!lookup->Wait(ticket, std::chrono::milliseconds(20)));
    QVERIFY(!lookup->Answered(ticket));
    server.reset();
    QSignalSpy answered(lookup.get(), &udp::HostLookup::answered);
    faults->ReleaseLookups();
    QVERIFY(answered.wait());
    QVERIFY(lookup->Answered(ticket));
    QCOMPARE(lookup->Answer(ticket).address, faults->hostAddress);
}

void TestUdpServerFaults::questionsShareTheAnswerInFlight_data()
{
    using udp::HostQuery;
    QTest::addColumn<QList<HostQuery>>("asked");
    // How many questions went to the resolver, and the number of the answer each ask waits for.
    QTest::addColumn<int>("questions");
    QTest::addColumn<QList<int>>("answers");

    QTest::newRow("the same question joins the one in flight")
        << QList{HostQuery::Address, HostQuery::Address, HostQuery::Address} << 1 << QList{1, 1, 1};
    QTest::newRow("the address joins a question for the name and address")
        << QList{HostQuery::NameAndAddress, HostQuery::Address} << 1 << QList{1, 1};
    QTest::newRow("the name waits behind an address question, once for all")
        << QList{HostQuery::Address, HostQuery::NameAndAddress, HostQuery::Address, HostQuery::NameAndAddress}
        << 2 << QList{1, 2, 1, 2};
    QTest::newRow("every question joins a question for the name and address")
        << QList{HostQuery::NameAndAddress, HostQuery::NameAndAddress, HostQuery::Address} << 1
        << QList{1, 1, 1};
}

void TestUdpServerFaults::questionsShareTheAnswerInFlight()
{
    QFETCH(QList<udp::HostQuery>, asked);
    QFETCH(int, questions);
    QFETCH(QList<int>, answers);

    auto faults = std::make_shared<Faults>();
    faults->HoldLookups();
    UdpListener server(udptest::MakeFaultyApi(faults));
    const std::unique_ptr<udp::HostLookup> lookup = server.MakeHostLookup();
    std::vector<udp::HostTicket> tickets;
    tickets.push_back(lookup->Ask(asked.front()));
    QTRY_COMPARE(faults->HeldLookups(), 1);
    for (qsizetype i = 1; i < asked.size(); ++i)
        tickets.push_back(lookup->Ask(asked[i]));
    // However many ask while the resolver hangs, it holds one question.
    QCOMPARE(faults->HeldLookups(), 1);
    for (std::size_t i = 0; i < tickets.size(); ++i)
        QCOMPARE(int(tickets[i].number), answers[qsizetype(i)]);

    faults->ReleaseLookups();
    for (const udp::HostTicket& ticket : tickets) {
        QVERIFY(lookup->Wait(ticket, std::chrono::seconds(10)));
        const udp::LocalHost host = lookup->Answer(ticket);
        QCOMPARE(host.address, faults->hostAddress);
        if (ticket.query == udp::HostQuery::NameAndAddress)
            QCOMPARE(host.name, faults->hostName);
    }
    QCOMPARE(faults->Count(Call::FirstIPv4Address), questions);
}

void TestUdpServerFaults::goingWaitsForTheQuestionInFlightAndDropsTheRest()
{
    auto faults = std::make_shared<Faults>();
    faults->HoldLookups();
    auto lookup = std::make_unique<UdpListener>(udptest::MakeFaultyApi(faults))->MakeHostLookup();
    lookup->Ask(udp::HostQuery::Address);
    QTRY_COMPARE(faults->HeldLookups(), 1);
    // Behind the one in flight: never asked once the lookup goes.
    lookup->Ask(udp::HostQuery::NameAndAddress);

    // The resolver answers a second after the lookup begins to go, unless the lookup is gone before.
    std::mutex mutex;
    std::condition_variable wake;
    bool gone = false;
    std::atomic<bool> answered = false;
    std::thread resolver([&] {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(1), [&gone] { return gone; });
        answered = true;
        faults->ReleaseLookups();
    });
    lookup.reset();
    const bool answeredBeforeGone = answered;
    {
        const std::lock_guard lock(mutex);
        gone = true;
    }
    wake.notify_all();
    resolver.join();
    QVERIFY(answeredBeforeGone);
    QCOMPARE(faults->Count(Call::FirstIPv4Address), 1);
    // The lookup's thread let go of the socket layer, and with it of the faults, as it went.
    QCOMPARE(faults.use_count(), 1L);
}

// Set anew before each test run, because Qt Test forgets such patterns when a test function ends.
void TestUdpServerFaults::init()
{
    // A notifier left on a closed descriptor only shows as this warning.
    QTest::failOnWarning(QRegularExpression("QSocketNotifier"));
}

// Runs the tests under a QCoreApplication, which supplies the event loop that the socket notifiers
// and waits need without requiring a display.
QTEST_GUILESS_MAIN(TestUdpServerFaults)
#include "tst_udp_server_faults.moc"
