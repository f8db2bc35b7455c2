#include "platform/udp/TUDPServer.h"
#include "tests/udp/UdpTestSupport.h"

#include <QtTest>

#include <arpa/inet.h>

#include <memory>
#include <string>

using udp::TSocketState;
using udp::TUDPServer;
using udptest::FreeUdpPort;
using udptest::Recorder;
using udptest::Sender;

namespace {

std::string AllByteValues(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestUdpServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startsAndDescribesThePosixLayer();
    void reportsLocalHost();
    void deliversEachDatagramWhole_data();
    void deliversEachDatagramWhole();
    void deliversQueuedDatagramsOnePerNotificationInOrder();
    void listensOnPortWrittenInAnySyntax_data();
    void listensOnPortWrittenInAnySyntax();
    void portHeldElsewhereReportsAddressInUse();
    void closeDropsQueuedDatagramsAndNotifications();
    void closeFromInsideOnDataStopsDelivery();
    void trickleBetweenRestsIsServedInOrder();
    void openAndCloseOnlyActInTheirState();
    void destructionReleasesThePort();
};

void TestUdpServer::startsAndDescribesThePosixLayer()
{
    TUDPServer server;
    QCOMPARE(server.State(), TSocketState::Closed);
    QCOMPARE(server.Version(), std::string("1.0"));
    QVERIFY(server.Description().find("POSIX") != std::string::npos);
    QVERIFY(server.Description().find("Winsock") == std::string::npos);
    QCOMPARE(server.SystemStatus(), std::string("Ready"));
}

void TestUdpServer::reportsLocalHost()
{
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);

    QVERIFY(!server.LocalHostName().empty());
    // Not every machine resolves its own name; then the address is empty and nothing is reported.
    QCOMPARE(server.LocalHostAddress(), udptest::ResolvedHostAddress());
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::deliversEachDatagramWhole_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("delivered");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    QTest::newRow("one byte") << QByteArray("x") << QByteArray("x") << QString();
    QTest::newRow("NUL CR LF TAB kept")
        << QByteArray("a\0b\r\n\tc\0", 8) << QByteArray("a\0b\r\n\tc\0", 8) << QString();
    QTest::newRow("1024 bytes, every byte value")
        << Bytes(AllByteValues(1024)) << Bytes(AllByteValues(1024)) << QString();
    QTest::newRow("1025 bytes refused")
        << Bytes(AllByteValues(1025)) << QByteArray() << QString("Message too long");
}

void TestUdpServer::deliversEachDatagramWhole()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, delivered);
    QFETCH(QString, error);

    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.SetPort(std::to_string(port));
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);

    Sender sender;
    QVERIFY(sender.Send(port, sent.toStdString()));
    QTRY_COMPARE(recorder.datagrams.size(), std::size_t(1));
    QCOMPARE(Bytes(recorder.datagrams.front()), delivered);
    if (error.isEmpty()) {
        QVERIFY(recorder.errors.empty());
    } else {
        QCOMPARE(recorder.errors.size(), std::size_t(1));
        QCOMPARE(recorder.errors.front().code, 10040);
        QCOMPARE(QString::fromStdString(recorder.errors.front().text), error);
    }
}

void TestUdpServer::deliversQueuedDatagramsOnePerNotificationInOrder()
{
    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.SetPort(std::to_string(port));
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);

    // Queued before the event loop runs, so one notification sees all of them waiting.
    Sender sender;
    const std::vector<std::string> sent = {"first", "second", "third", "fourth"};
    for (const auto& text : sent)
        QVERIFY(sender.Send(port, text));
    QTRY_COMPARE(recorder.datagrams.size(), sent.size());
    QCOMPARE(recorder.datagrams, sent);
}

void TestUdpServer::listensOnPortWrittenInAnySyntax_data()
{
    QTest::addColumn<QString>("pattern");

    // {dec} and {hex} are the port, {up} the port plus 65536, {down} the port minus 65536.
    QTest::newRow("decimal") << "{dec}";
    QTest::newRow("leading blanks") << "  {dec}";
    QTest::newRow("plus sign") << "+{dec}";
    QTest::newRow("dollar hex") << "${hex}";
    QTest::newRow("0x hex") << "0x{hex}";
    QTest::newRow("X hex") << "X{hex}";
    QTest::newRow("above 65535 wraps") << "{up}";
    QTest::newRow("negative wraps") << "{down}";
}

void TestUdpServer::listensOnPortWrittenInAnySyntax()
{
    QFETCH(QString, pattern);

    const std::uint16_t port = FreeUdpPort();
    const QString text = QString(pattern)
                             .replace("{dec}", QString::number(port))
                             .replace("{hex}", QString::number(port, 16).toUpper())
                             .replace("{up}", QString::number(int(port) + 65536))
                             .replace("{down}", QString::number(int(port) - 65536));
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.SetPort(text.toStdString());
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);
    QCOMPARE(server.Port(), text.toStdString());

    Sender sender;
    QVERIFY(sender.Send(port, "ping"));
    QTRY_COMPARE(recorder.datagrams, std::vector<std::string>{"ping"});
}

void TestUdpServer::portHeldElsewhereReportsAddressInUse()
{
    const std::uint16_t port = FreeUdpPort();
    const udptest::PortHolder holder(port);
    QVERIFY(holder.Holds());

    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.SetPort(std::to_string(port));
    server.OpenListener();

    QCOMPARE(server.State(), TSocketState::Closed);
    QCOMPARE(recorder.errors.size(), std::size_t(1));
    QCOMPARE(recorder.errors.front().code, 10048);
    QCOMPARE(recorder.errors.front().text, std::string("Address already in use"));
}

void TestUdpServer::closeDropsQueuedDatagramsAndNotifications()
{
    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.SetPort(std::to_string(port));
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);

    Sender sender;
    for (const char* text : {"old 1", "old 2", "old 3"})
        QVERIFY(sender.Send(port, text));
    server.CloseListener();
    QCOMPARE(server.State(), TSocketState::Closed);
    QCoreApplication::processEvents();

    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);
    QVERIFY(sender.Send(port, "fresh"));
    QTRY_COMPARE(recorder.datagrams.size(), std::size_t(1));
    QCOMPARE(recorder.datagrams.front(), std::string("fresh"));
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::closeFromInsideOnDataStopsDelivery()
{
    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    server.OnData = [&recorder](TUDPServer& sender, int socket) {
        recorder.datagrams.push_back(sender.ReadDatagram(socket));
        sender.CloseListener();
    };
    server.SetPort(std::to_string(port));
    server.OpenListener();

    Sender sender;
    for (const char* text : {"one", "two", "three"})
        QVERIFY(sender.Send(port, text));
    QTRY_COMPARE(server.State(), TSocketState::Closed);
    QCoreApplication::processEvents();
    QCOMPARE(recorder.datagrams, std::vector<std::string>{"one"});
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::trickleBetweenRestsIsServedInOrder()
{
    // Each datagram finds the queue dry behind it, so the listener rests after it and the next one
    // waits for the rest to end; the last one closes the listener from inside its own delivery.
    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);
    const std::string last = "closes";
    server.OnData = [&recorder, &last](TUDPServer& sender, int socket) {
        recorder.datagrams.push_back(sender.ReadDatagram(socket));
        if (recorder.datagrams.back() == last)
            sender.CloseListener();
    };
    server.SetPort(std::to_string(port));
    server.OpenListener();

    Sender sender;
    std::vector<std::string> sent;
    for (int i = 0; i < 30; ++i) {
        sent.push_back("trickle " + std::to_string(i));
        QVERIFY(sender.Send(port, sent.back()));
        QTest::qWait(i % 3 == 0 ? 1 : 5);
    }
    QVERIFY(sender.Send(port, last));
    sent.push_back(last);
    QVERIFY(sender.Send(port, "after the close"));
    QTRY_COMPARE(server.State(), TSocketState::Closed);
    QTest::qWait(30);
    QCOMPARE(recorder.datagrams, sent);
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::openAndCloseOnlyActInTheirState()
{
    const std::uint16_t port = FreeUdpPort();
    TUDPServer server;
    Recorder recorder;
    recorder.Attach(server);

    server.CloseListener();
    QCOMPARE(server.State(), TSocketState::Closed);

    server.SetPort(std::to_string(port));
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);

    // A second open must neither throw for a bad port nor take another socket.
    server.SetPort("not a port");
    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);
    QVERIFY(recorder.errors.empty());

    Sender sender;
    QVERIFY(sender.Send(port, "still here"));
    QTRY_COMPARE(recorder.datagrams, std::vector<std::string>{"still here"});
}

void TestUdpServer::destructionReleasesThePort()
{
    const std::uint16_t port = FreeUdpPort();
    {
        TUDPServer server;
        server.SetPort(std::to_string(port));
        server.OpenListener();
        QCOMPARE(server.State(), TSocketState::Listening);
        QVERIFY(!udptest::PortIsFree(port));
    }
    QVERIFY(udptest::PortIsFree(port));
}

void TestUdpServer::init()
{
    // A notifier left on a closed descriptor only shows as this warning.
    QTest::failOnWarning(QRegularExpression("QSocketNotifier"));
}

QTEST_GUILESS_MAIN(TestUdpServer)
#include "tst_udp_server.moc"
