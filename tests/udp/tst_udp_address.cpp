/*
 * Checks the written form of an endpoint by parsing each address literal of the table and
 * formatting it with its port, so a row fails if either step changes.
 */
#include "platform/udp/Address.h"

#include <QtTest>

#include <net/if.h>

class TestUdpAddress : public QObject {
    Q_OBJECT

private slots:
    void endpointText_data();
    void endpointText();
};

void TestUdpAddress::endpointText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");

    QTest::newRow("IPv4") << "127.0.0.1" << 40000 << "127.0.0.1:40000";
    QTest::newRow("IPv4 wildcard, port 0") << "0.0.0.0" << 0 << "0.0.0.0:0";
    QTest::newRow("IPv6 in brackets") << "::1" << 40000 << "[::1]:40000";
    // 65535 here and 0 above are the ends of the port range, so the test's narrowing to 16 bits
    // loses nothing.
    QTest::newRow("IPv6 shortened") << "2001:db8:0:0:0:0:0:1" << 65535 << "[2001:db8::1]:65535";
    QTest::newRow("IPv4-mapped IPv6 stays IPv6") << "::ffff:127.0.0.1" << 1 << "[::ffff:127.0.0.1]:1";
    QTest::newRow("link-local with its interface") << "fe80::1%lo" << 5555 << "[fe80::1%lo]:5555";
}

void TestUdpAddress::endpointText()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, text);

    // if_nametoindex gives 0 for an unknown name; the scoped row is then skipped rather than
    // failed.
    if (address.contains('%') && ::if_nametoindex("lo") == 0)
        QSKIP("this machine has no interface called lo");
    const std::optional<udp::Address> parsed = udp::ParseAddress(address.toStdString());
    QVERIFY(parsed);
    QCOMPARE(QString::fromStdString(udp::EndpointText(*parsed, std::uint16_t(port))), text);
}

QTEST_GUILESS_MAIN(TestUdpAddress)
#include "tst_udp_address.moc"
