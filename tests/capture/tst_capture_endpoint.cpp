// The senders and listened addresses as the recordings keep them, read back as endpoints.

#include "capture/Endpoint.h"

#include <QtTest>

class TestCaptureEndpoint : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheListenerWrites_data();
    void readsWhatTheListenerWrites();
};

void TestCaptureEndpoint::readsWhatTheListenerWrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("scoped");

    QTest::newRow("IPv4") << "127.0.0.1:40000"
                          << "127.0.0.1" << 40000 << false;
    QTest::newRow("IPv6") << "[::1]:40000"
                          << "::1" << 40000 << false;
    QTest::newRow("wildcards") << "[::]:5555"
                               << "::" << 5555 << false;
    QTest::newRow("port 0") << "0.0.0.0:0"
                            << "0.0.0.0" << 0 << false;
    QTest::newRow("highest port") << "[ff15::1234]:65535"
                                  << "ff15::1234" << 65535 << false;
    QTest::newRow("link-local on lo") << "[fe80::1%lo]:1"
                                      << "fe80::1%lo" << 1 << true;
    QTest::newRow("link-local on an interface this machine lacks") << "[fe80::1%nosuch0]:1"
                                                                   << "fe80::1" << 1 << false;
    QTest::newRow("IPv4 mapped into IPv6") << "[::ffff:10.0.0.1]:7"
                                           << "::ffff:10.0.0.1" << 7 << false;
    QTest::newRow("IPv6 without brackets") << "::1:40000"
                                           << "" << 0 << false;
    QTest::newRow("IPv4 in brackets") << "[127.0.0.1]:40000"
                                      << "" << 0 << false;
    QTest::newRow("no port") << "127.0.0.1"
                             << "" << 0 << false;
    QTest::newRow("empty port") << "127.0.0.1:"
                                << "" << 0 << false;
    QTest::newRow("port beyond 65535") << "127.0.0.1:65536"
                                       << "" << 0 << false;
    QTest::newRow("signed port") << "127.0.0.1:+1"
                                 << "" << 0 << false;
    QTest::newRow("port with blank") << "127.0.0.1: 1"
                                     << "" << 0 << false;
    QTest::newRow("host name") << "localhost:1"
                               << "" << 0 << false;
    QTest::newRow("unclosed bracket") << "[::1:40000"
                                      << "" << 0 << false;
    QTest::newRow("empty") << ""
                           << "" << 0 << false;
}

void TestCaptureEndpoint::readsWhatTheListenerWrites()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, scoped);

    const std::optional<capture::Endpoint> endpoint = capture::ParseEndpoint(text.toStdString());
    if (address.isEmpty()) {
        QVERIFY2(!endpoint, "refused");
        return;
    }
    QVERIFY(endpoint.has_value());
    QCOMPARE(QString::fromStdString(net::AddressText(endpoint->address)), address);
    QCOMPARE(int(endpoint->port), port);
    QCOMPARE(endpoint->address.scope != 0, scoped);
}

QTEST_APPLESS_MAIN(TestCaptureEndpoint)
#include "tst_capture_endpoint.moc"
