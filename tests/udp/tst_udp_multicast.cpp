// Multicast receipt, IPv4 and IPv6. The test moves itself into a network namespace of its own, with
// nothing in it but loopback, before any socket exists: no group traffic can leave the machine.

#include "net/Address.h"
#include "platform/udp/UdpListener.h"
#include "tests/udp/UdpTestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <net/if.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using udp::ListenerState;
using udptest::Listener;
using udptest::Sender;

namespace {

net::Group GroupOf(const QString& text)
{
    std::string error;
    const std::optional<net::Group> group = net::ParseGroup(text.toStdString(), error);
    if (!group)
        qFatal("bad group in the test table: %s", error.c_str());
    return *group;
}

std::uint32_t LoopbackIndex()
{
    return ::if_nametoindex("lo");
}

} // namespace

class TestUdpMulticast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void joinedGroupIsHeard_data();
    void joinedGroupIsHeard();
    void whoElseHearsAJoinedGroup_data();
    void whoElseHearsAJoinedGroup();
};

void TestUdpMulticast::initTestCase()
{
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP(qPrintable(QStringLiteral("multicast is only tried in a network namespace of the test's own, "
                                        "which it may not make here (%1); run the test as root")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));

    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    if (ip.isEmpty())
        QFAIL("iproute2's ip is missing; scripts/install-deps.sh installs it");

    // A new namespace has loopback down and no multicast routes. IPv6 delivers to a local member only
    // through a route of type local in the local table.
    const QStringList setup[] = {
        {"link", "set", "lo", "up"},
        {"link", "set", "lo", "multicast", "on"},
        {"route", "add", "224.0.0.0/4", "dev", "lo"},
        {"-6", "route", "add", "local", "ff00::/8", "dev", "lo", "table", "local"},
    };
    for (const QStringList& arguments : setup) {
        QProcess command;
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(ip, arguments);
        const bool finished = command.waitForFinished(10'000);
        QVERIFY2(finished && command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0,
                 qPrintable("ip " + arguments.join(' ') + ": " + QString::fromLocal8Bit(command.readAll())));
    }
}

void TestUdpMulticast::joinedGroupIsHeard_data()
{
    QTest::addColumn<QString>("group");

    QTest::newRow("IPv4 on lo by name") << "239.1.2.3%lo";
    QTest::newRow("IPv4 on lo by index") << "239.1.2.3%1";
    QTest::newRow("IPv4 where the route leads") << "239.1.2.4";
    QTest::newRow("IPv6 on lo by name") << "ff15::1234%lo";
    QTest::newRow("IPv6 on lo by index") << "ff15::1234%1";
    QTest::newRow("IPv6 where the route leads") << "ff15::4321";
}

void TestUdpMulticast::joinedGroupIsHeard()
{
    QFETCH(QString, group);

    const net::Group joined = GroupOf(group);
    const net::Family family = joined.address.family;
    Listener listener;
    listener.server->SetGroups({joined});
    QCOMPARE(listener.Open(), ListenerState::Listening);

    // From loopback's address: IPv4 otherwise sends from none, lo's being of host scope.
    Sender sender(udptest::Loopback(family));
    QVERIFY(sender.SetMulticastInterface(LoopbackIndex()));
    QVERIFY(sender.SendTo(joined.address, listener.port, "to the group"));
    QTRY_COMPARE(listener.recorder.datagrams, std::vector<std::string>{"to the group"});
    const std::string from = family == net::Family::IPv4 ? "127.0.0.1:" : "[::1]:";
    QCOMPARE(QString::fromStdString(listener.recorder.reads.front().sender),
             QString::fromStdString(from + std::to_string(sender.LocalPort())));
    QVERIFY(listener.recorder.errors.empty());
}

void TestUdpMulticast::whoElseHearsAJoinedGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("otherListens");
    QTest::addColumn<QString>("otherGroup");
    QTest::addColumn<bool>("otherHears");

    // A listener with groups hears only its own; one without keeps the system's way of delivering every
    // group joined on the machine to each socket on the wildcard address and the group's port.
    QTest::newRow("IPv4, listener of another group") << "239.1.2.3%lo"
                                                     << ""
                                                     << "239.1.2.4%lo" << false;
    QTest::newRow("IPv6, listener of another group") << "ff15::1234%lo"
                                                     << ""
                                                     << "ff15::5678%lo" << false;
    QTest::newRow("IPv4, listener without groups") << "239.1.2.3%lo"
                                                   << ""
                                                   << "" << true;
    QTest::newRow("IPv6, listener on :: without groups") << "ff15::1234%lo"
                                                         << "::"
                                                         << "" << true;
}

void TestUdpMulticast::whoElseHearsAJoinedGroup()
{
    QFETCH(QString, group);
    QFETCH(QString, otherListens);
    QFETCH(QString, otherGroup);
    QFETCH(bool, otherHears);

    const net::Group joined = GroupOf(group);
    const net::Family family = joined.address.family;
    Listener member;
    member.server->SetGroups({joined});
    QCOMPARE(member.Open(), ListenerState::Listening);
    Listener other;
    if (!otherListens.isEmpty())
        other.server->SetBindAddress(udptest::AddressOf(otherListens.toStdString()));
    if (!otherGroup.isEmpty())
        other.server->SetGroups({GroupOf(otherGroup)});
    QCOMPARE(other.Open(), ListenerState::Listening);

    Sender sender(family);
    QVERIFY(sender.SetMulticastInterface(LoopbackIndex()));
    QVERIFY(sender.SendTo(joined.address, other.port, "the member's group"));
    QVERIFY(sender.SendTo(joined.address, member.port, "to the member"));
    // What the other listener hears for sure, after which the group's datagram has had its chance.
    const net::Address heard = otherGroup.isEmpty() ? udptest::Loopback(family) : GroupOf(otherGroup).address;
    QVERIFY(sender.SendTo(heard, other.port, "marker"));

    QTRY_COMPARE(member.recorder.datagrams, std::vector<std::string>{"to the member"});
    QTRY_VERIFY(!other.recorder.datagrams.empty() && other.recorder.datagrams.back() == "marker");
    const std::vector<std::string> expected = otherHears
                                                  ? std::vector<std::string>{"the member's group", "marker"}
                                                  : std::vector<std::string>{"marker"};
    QCOMPARE(other.recorder.datagrams, expected);
    QVERIFY(member.recorder.errors.empty());
    QVERIFY(other.recorder.errors.empty());
}

void TestUdpMulticast::init()
{
    // A notifier left on a closed descriptor only shows as this warning.
    QTest::failOnWarning(QRegularExpression("QSocketNotifier"));
}

QTEST_GUILESS_MAIN(TestUdpMulticast)
#include "tst_udp_multicast.moc"
