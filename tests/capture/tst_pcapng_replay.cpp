// The pcapng writer's captures replayed by the built sender: every payload comes back byte for byte, in
// order, from both interfaces and both families; a filter chooses by what the headers say.

#include "tests/capture/PcapngFiles.h"
#include "tests/tools/LoopbackReceiver.h"

#include <QProcess>
#include <QtTest>

namespace {

constexpr int kDatagramWaitMs = 10000;
constexpr int kProgramWaitMs = 60000;

QList<Datagram> BothFamilies()
{
    const QByteArrayList payloads = AwkwardPayloads();
    QList<Datagram> datagrams;
    for (int i = 0; i < payloads.size() * 2; ++i)
        datagrams << Datagram{
            i % 2,           kFirstArrival + i * 1000,       i % 2 ? "[::1]:40001" : "127.0.0.1:40000",
            payloads[i / 2], {"note " + QString::number(i)}, std::uint64_t(i)};
    return datagrams;
}

QByteArrayList PayloadsOf(const QList<Datagram>& datagrams, int interface = -1)
{
    QByteArrayList payloads;
    for (const Datagram& datagram : datagrams)
        if (interface < 0 || datagram.interface == interface)
            payloads << datagram.payload;
    return payloads;
}

} // namespace

class TestPcapngReplay : public QObject {
    Q_OBJECT

private slots:
    void replaysEveryPayload_data();
    void replaysEveryPayload();
};

void TestPcapngReplay::replaysEveryPayload_data()
{
    QTest::addColumn<QStringList>("interfaces");
    QTest::addColumn<QList<Datagram>>("datagrams");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArrayList>("replayed");
    QTest::addColumn<QByteArray>("saying");

    const QStringList both{"127.0.0.1:5555", "[::1]:6000"};
    QTest::newRow("IPv4 and IPv6 interfaces")
        << both << BothFamilies() << "" << PayloadsOf(BothFamilies()) << QByteArray("skipped nothing\n");
    QTest::newRow("filter by family") << both << BothFamilies() << "ip6" << PayloadsOf(BothFamilies(), 1)
                                      << QByteArray("skipped 5 not taken by the filter\n");
    QTest::newRow("filter by the port listened on")
        << both << BothFamilies() << "udp dst port 5555" << PayloadsOf(BothFamilies(), 0)
        << QByteArray("skipped 5 not taken by the filter\n");
    QTest::newRow("filter by sender") << both << BothFamilies() << "src host ::1 and src port 40001"
                                      << PayloadsOf(BothFamilies(), 1) << QByteArray("skipped 5 not taken");
}

void TestPcapngReplay::replaysEveryPayload()
{
    QFETCH(QStringList, interfaces);
    QFETCH(QList<Datagram>, datagrams);
    QFETCH(QString, filter);
    QFETCH(QByteArrayList, replayed);
    QFETCH(QByteArray, saying);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath("capture.pcapng");
    QVERIFY(WriteCapture(file, interfaces, datagrams));

    LoopbackReceiver receiver;
    QVERIFY(receiver.Port() != 0);
    QStringList arguments{"--pcap", file, "--port", QString::number(receiver.Port()), "--rate", "0"};
    if (!filter.isEmpty())
        arguments << "--filter" << filter;
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    QByteArrayList received;
    while (received.size() < replayed.size()) {
        const std::optional<QByteArray> datagram = receiver.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        received << *datagram;
    }
    QVERIFY(program.waitForFinished(kProgramWaitMs));
    const QByteArray said = program.readAllStandardError();
    QCOMPARE(received.size(), replayed.size());
    for (qsizetype i = 0; i < replayed.size(); ++i)
        QVERIFY2(received[i] == replayed[i], qPrintable(QString("datagram %1 differs").arg(i)));
    QVERIFY2(!receiver.Receive(0), "no datagram beyond the captured ones");
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(said.contains(saying), said.constData());
}

QTEST_APPLESS_MAIN(TestPcapngReplay)
#include "tst_pcapng_replay.moc"
