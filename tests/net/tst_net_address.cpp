// The address rules the listener and the sender share: interfaces by name or number, and endpoints as
// text.

#include "net/Address.h"

#include <QtTest>

#include <net/if.h>

// Qt Test runs the slots in the order declared, initTestCase first. It calls a slot ending in
// _data to fill a table, then runs the slot without that ending once per row, fetching the columns
// by name.
class TestNetAddress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void interfaceIndex_data();
    void interfaceIndex();
    void endpointText_data();
    void endpointText();
    void mappedIPv4IsTheIPv4ItIs_data();
    void mappedIPv4IsTheIPv4ItIs();

private:
    // Set before any row runs and put in place of {lo} there, because the number of the loopback
    // interface can differ between machines.
    unsigned loopback_ = 0;
};

void TestNetAddress::initTestCase()
{
    loopback_ = ::if_nametoindex("lo");
    // if_nametoindex returns 0 when it finds no such interface. A skip in initTestCase skips the
    // other tests too, so none of them runs with {lo} replaced by 0.
    if (loopback_ == 0)
        QSKIP("this machine has no interface called lo");
}

void TestNetAddress::interfaceIndex_data()
{
    QTest::addColumn<QByteArray>("scope"); // {lo}: the loopback interface's number
    QTest::addColumn<bool>("names");       // whether it names the loopback interface

    QTest::newRow("name") << QByteArray("lo") << true;
    QTest::newRow("number") << QByteArray("{lo}") << true;
    QTest::newRow("number with leading zeros") << QByteArray("00{lo}") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("unknown name") << QByteArray("nosuch0") << false;
    QTest::newRow("0 is no interface") << QByteArray("0") << false;
    QTest::newRow("number no interface has") << QByteArray("99999") << false;
    // The digits are joined, not added. With loopback number 1 the text is 42949672961, which is
    // ten times 2^32 plus 1, so a parser that let the value wrap at 32 bits would take it for the
    // loopback interface.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296{lo}") << false;
    QTest::newRow("sign") << QByteArray("+{lo}") << false;
    QTest::newRow("leading blank") << QByteArray(" {lo}") << false;
    QTest::newRow("trailing blank") << QByteArray("{lo} ") << false;
    QTest::newRow("hexadecimal") << QByteArray("0x{lo}") << false;
    // The explicit length 4 keeps the NUL and the x after it. Code that handed the text on as a C
    // string would see just "lo" and accept it.
    QTest::newRow("name cut by NUL") << QByteArray("lo\0x", 4) << false;
}

void TestNetAddress::interfaceIndex()
{
    QFETCH(QByteArray, scope);
    QFETCH(bool, names);

    scope.replace("{lo}", QByteArray::number(loopback_));
    // The view is built from pointer and size so that the row with a NUL arrives whole.
    const std::optional<std::uint32_t> index =
        net::InterfaceIndex(std::string_view(scope.constData(), std::size_t(scope.size())));
    // A mismatch returns from the test here, so the dereference below is reached only with a value
    // present.
    QCOMPARE(index.has_value(), names);
    if (names)
        QCOMPARE(*index, loopback_);
    // An address and a group take their interface by the same rule.
    const std::string group = "ff15::1234%" + scope.toStdString();
    // Filled by ParseGroup but not compared; what counts is whether a group comes back. The row
    // with an empty scope gives "ff15::1234%", which must be refused rather than read as a group
    // without an interface.
    std::string error;
    QCOMPARE(net::ParseGroup(group, error).has_value(), names);
    QCOMPARE(net::ParseAddress("fe80::1%" + scope.toStdString()).has_value(), names);
}

void TestNetAddress::endpointText_data()
{
    QTest::addColumn<QString>("address");
    // An int for the table's sake. It is narrowed to 16 bits in the test, so rows must stay within
    // 0 to 65535.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");

    QTest::newRow("IPv4") << "127.0.0.1" << 40000 << "127.0.0.1:40000";
    QTest::newRow("IPv4 wildcard, port 0") << "0.0.0.0" << 0 << "0.0.0.0:0";
    QTest::newRow("IPv6 in brackets") << "::1" << 40000 << "[::1]:40000";
    QTest::newRow("IPv6 shortened") << "2001:db8:0:0:0:0:0:1" << 65535 << "[2001:db8::1]:65535";
    // The brackets show that the address was not turned into IPv4 on the way through parsing and
    // printing.
    QTest::newRow("IPv4-mapped IPv6 stays IPv6") << "::ffff:127.0.0.1" << 1 << "[::ffff:127.0.0.1]:1";
    QTest::newRow("link-local with its interface") << "fe80::1%lo" << 5555 << "[fe80::1%lo]:5555";
    // The interface is written by name even when it was given by number: with loopback number 1,
    // "fe80::1%1" comes back as "[fe80::1%lo]:5555".
    QTest::newRow("link-local, interface by number") << "fe80::1%{lo}" << 5555 << "[fe80::1%lo]:5555";
}

void TestNetAddress::endpointText()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, text);

    address.replace("{lo}", QString::number(loopback_));
    const std::optional<net::Address> parsed = net::ParseAddress(address.toStdString());
    QVERIFY(parsed);
    QCOMPARE(QString::fromStdString(net::EndpointText(*parsed, std::uint16_t(port))), text);
}

void TestNetAddress::mappedIPv4IsTheIPv4ItIs_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("unmapped");

    QTest::newRow("mapped") << "::ffff:192.0.2.7"
                            << "192.0.2.7";
    QTest::newRow("IPv4") << "192.0.2.7"
                          << "192.0.2.7";
    QTest::newRow("IPv6") << "2001:db8::1"
                          << "2001:db8::1";
    // This form has zeros where a mapped address has ffff before the last 32 bits, so it must come
    // back unchanged.
    QTest::newRow("IPv4-compatible is not mapped") << "::192.0.2.7"
                                                   << "::192.0.2.7";
}

void TestNetAddress::mappedIPv4IsTheIPv4ItIs()
{
    QFETCH(QString, address);
    QFETCH(QString, unmapped);

    const std::optional<net::Address> parsed = net::ParseAddress(address.toStdString());
    QVERIFY(parsed);
    QCOMPARE(QString::fromStdString(net::AddressText(net::UnmappedIPv4(*parsed))), unmapped);
}

QTEST_GUILESS_MAIN(TestNetAddress)
#include "tst_net_address.moc"
