#include "platform/udp/TUDPServer.h"
#include "tests/udp/UdpTestSupport.h"

#include <QtTest>

#include <arpa/inet.h>

#include <memory>
#include <string>

using udp::TSocketState;
using udp::TUDPServer;
using udptest::Listener;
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
    Listener listener;

    QVERIFY(!listener.server->LocalHostName().empty());
    // Not every machine resolves its own name; then the address is empty and nothing is reported.
    QCOMPARE(listener.server->LocalHostAddress(), udptest::ResolvedHostAddress());
    QVERIFY(listener.recorder.errors.empty());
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

    Listener listener;
    QCOMPARE(listener.Open(), TSocketState::Listening);

    Sender sender;
    QVERIFY(sender.Send(listener.port, sent.toStdString()));
    const udptest::Recorder& recorder = listener.recorder;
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
    Listener listener;
    QCOMPARE(listener.Open(), TSocketState::Listening);

    // Queued before the event loop runs, so one notification sees all of them waiting.
    Sender sender;
    const std::vector<std::string> sent = {"first", "second", "third", "fourth"};
    for (const auto& text : sent)
        QVERIFY(sender.Send(listener.port, text));
    QTRY_COMPARE(listener.recorder.datagrams.size(), sent.size());
    QCOMPARE(listener.recorder.datagrams, sent);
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

    Listener listener;
    const std::uint16_t port = listener.port;
    const QString text = QString(pattern)
                             .replace("{dec}", QString::number(port))
                             .replace("{hex}", QString::number(port, 16).toUpper())
                             .replace("{up}", QString::number(int(port) + 65536))
                             .replace("{down}", QString::number(int(port) - 65536));
    QCOMPARE(listener.Open(text.toStdString()), TSocketState::Listening);
    QCOMPARE(listener.server->Port(), text.toStdString());

    Sender sender;
    QVERIFY(sender.Send(port, "ping"));
    QTRY_COMPARE(listener.recorder.datagrams, std::vector<std::string>{"ping"});
}

void TestUdpServer::portHeldElsewhereReportsAddressInUse()
{
    Listener listener;
    const udptest::PortHolder holder(listener.port);
    QVERIFY(holder.Holds());

    QCOMPARE(listener.Open(), TSocketState::Closed);
    const udptest::Recorder& recorder = listener.recorder;
    QCOMPARE(recorder.errors.size(), std::size_t(1));
    QCOMPARE(recorder.errors.front().code, 10048);
    QCOMPARE(recorder.errors.front().text, std::string("Address already in use"));
}

void TestUdpServer::closeDropsQueuedDatagramsAndNotifications()
{
    Listener listener;
    TUDPServer& server = *listener.server;
    QCOMPARE(listener.Open(), TSocketState::Listening);

    Sender sender;
    for (const char* text : {"old 1", "old 2", "old 3"})
        QVERIFY(sender.Send(listener.port, text));
    server.CloseListener();
    QCOMPARE(server.State(), TSocketState::Closed);
    QCoreApplication::processEvents();

    server.OpenListener();
    QCOMPARE(server.State(), TSocketState::Listening);
    QVERIFY(sender.Send(listener.port, "fresh"));
    QTRY_COMPARE(listener.recorder.datagrams.size(), std::size_t(1));
    QCOMPARE(listener.recorder.datagrams.front(), std::string("fresh"));
    QVERIFY(listener.recorder.errors.empty());
}

void TestUdpServer::closeFromInsideOnDataStopsDelivery()
{
    Listener listener;
    udptest::Recorder& recorder = listener.recorder;
    listener.server->OnData = [&recorder](TUDPServer& sender, int socket) {
        recorder.datagrams.push_back(sender.ReadDatagram(socket).bytes);
        sender.CloseListener();
    };
    QCOMPARE(listener.Open(), TSocketState::Listening);

    Sender sender;
    for (const char* text : {"one", "two", "three"})
        QVERIFY(sender.Send(listener.port, text));
    QTRY_COMPARE(listener.server->State(), TSocketState::Closed);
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
    listener.server->OnData = [&recorder, &last](TUDPServer& sender, int socket) {
        recorder.datagrams.push_back(sender.ReadDatagram(socket).bytes);
        if (recorder.datagrams.back() == last)
            sender.CloseListener();
    };
    QCOMPARE(listener.Open(), TSocketState::Listening);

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
    QTRY_COMPARE(listener.server->State(), TSocketState::Closed);
    QTest::qWait(30);
    QCOMPARE(recorder.datagrams, sent);
    QVERIFY(recorder.errors.empty());
}

void TestUdpServer::openAndCloseOnlyActInTheirState()
{
    Listener listener;

    listener.server->CloseListener();
    QCOMPARE(listener.server->State(), TSocketState::Closed);

    QCOMPARE(listener.Open(), TSocketState::Listening);

    // A second open must neither throw for a bad port nor take another socket.
    QCOMPARE(listener.Open("not a port"), TSocketState::Listening);
    QVERIFY(listener.recorder.errors.empty());

    Sender sender;
    QVERIFY(sender.Send(listener.port, "still here"));
    QTRY_COMPARE(listener.recorder.datagrams, std::vector<std::string>{"still here"});
}

void TestUdpServer::destructionReleasesThePort()
{
    Listener listener;
    QCOMPARE(listener.Open(), TSocketState::Listening);
    QVERIFY(!udptest::PortIsFree(listener.port));
    listener.server.reset();
    QVERIFY(udptest::PortIsFree(listener.port));
}

void TestUdpServer::init()
{
    // A notifier left on a closed descriptor only shows as this warning.
    QTest::failOnWarning(QRegularExpression("QSocketNotifier"));
}

QTEST_GUILESS_MAIN(TestUdpServer)
#include "tst_udp_server.moc"
