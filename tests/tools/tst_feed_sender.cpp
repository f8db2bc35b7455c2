#include "tests/tools/FeedBytes.h"
#include "tools/feed/FeedFile.h"
#include "tools/feed/FeedSource.h"
#include "tools/feed/Generators.h"
#include "tools/feed/SampleFeed.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace feed;

namespace {

// Bounds for a broken run, not expectations of speed.
constexpr int kDatagramWaitMs = 10000;
constexpr int kProgramWaitMs = 60000;

// A UDP socket bound to an ephemeral port on 127.0.0.1.
class LoopbackReceiver {
public:
    LoopbackReceiver()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 4 * 1024 * 1024;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~LoopbackReceiver() { ::close(socket_); }
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    quint16 Port() const { return port_; }

    /// The next datagram, or nothing when none comes within `waitMs`.
    std::optional<QByteArray> Receive(int waitMs)
    {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) != 1)
            return std::nullopt;
        QByteArray datagram(65536, '\0');
        const ssize_t size = ::recv(socket_, datagram.data(), static_cast<std::size_t>(datagram.size()), 0);
        if (size < 0)
            return std::nullopt;
        datagram.truncate(static_cast<qsizetype>(size));
        return datagram;
    }

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

QByteArrayList AsList(const std::vector<std::string>& datagrams)
{
    QByteArrayList list;
    for (const std::string& datagram : datagrams)
        list << AsBytes(datagram);
    return list;
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run Finish(QProcess& program)
{
    if (!program.waitForFinished(kProgramWaitMs))
        program.kill();
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

Run RunProgram(const QStringList& arguments)
{
    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    return Finish(program);
}

} // namespace

class TestFeedSender : public QObject {
    Q_OBJECT

private slots:
    void sendsDatagramsToLoopback_data();
    void sendsDatagramsToLoopback();
    void exitStatusTellsWhatWentWrong_data();
    void exitStatusTellsWhatWentWrong();
    void listedSampleFeedReadsBackAsAFile();
};

void TestFeedSender::sendsDatagramsToLoopback_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("sample feed once") << QStringList{} << QByteArray() << AsList(SampleFeed());
    QTest::newRow("file with escapes")
        << QStringList{"--file", "FILE"} << QByteArray("/M80 a\\r\\nb\n\nx\\0y\\\\\\t\\xFF\r\nlast")
        << QByteArrayList{"/M80 a\r\nb", "", QByteArray("x\0y\\\t\xFF", 6), "last"};
    QTest::newRow("count goes round the file")
        << QStringList{"--file", "FILE", "--count", "5"} << QByteArray("a\nb\n")
        << QByteArrayList{"a", "b", "a", "b", "a"};
    QTest::newRow("empty datagrams") << QStringList{"--generate", "0", "--count", "3"} << QByteArray()
                                     << QByteArrayList{"", "", ""};

    const GenerateSettings largest{65507, true, 2};
    QTest::newRow("largest datagrams")
        << QStringList{"--generate", "65507", "--log-marker", "--bulletin-every", "2", "--count", "3"}
        << QByteArray()
        << QByteArrayList{AsBytes(GeneratedDatagram(0, largest)), AsBytes(GeneratedDatagram(1, largest)),
                          AsBytes(GeneratedDatagram(2, largest))};

    FeedSource random = FeedSource::Random({std::nullopt, 1024}, 99);
    QByteArrayList randomDatagrams;
    for (int i = 0; i < 20; ++i)
        randomDatagrams << AsBytes(random.Next());
    QTest::newRow("random with a seed")
        << QStringList{"--random", "--max-size", "1024", "--seed", "99", "--count", "20"} << QByteArray()
        << randomDatagrams;
}

void TestFeedSender::sendsDatagramsToLoopback()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fileText);
    QFETCH(QByteArrayList, expected);

    LoopbackReceiver receiver;
    QVERIFY(receiver.Port() != 0);
    QTemporaryFile file;
    if (!fileText.isNull()) {
        QVERIFY(file.open());
        QCOMPARE(file.write(fileText), fileText.size());
        file.close();
        arguments.replace(arguments.indexOf("FILE"), file.fileName());
    }
    arguments << "--host"
              << "127.0.0.1"
              << "--port" << QString::number(receiver.Port()) << "--rate"
              << "0";

    QProcess program;
    program.start(DRAVIK_FEED_PROGRAM, arguments);
    QByteArrayList received;
    while (received.size() < expected.size()) {
        const std::optional<QByteArray> datagram = receiver.Receive(kDatagramWaitMs);
        if (!datagram)
            break;
        received << *datagram;
    }
    const Run run = Finish(program);

    QCOMPARE(received, expected);
    QVERIFY2(!receiver.Receive(0), "no datagram beyond the expected ones");
    QCOMPARE(run.exitCode, 0);
    const QByteArray summary = QByteArray::number(expected.size()) + " datagrams sent";
    QVERIFY2(run.err.contains(summary) && run.err.contains(", 0 failed"), run.err.constData());
}

void TestFeedSender::exitStatusTellsWhatWentWrong_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("saying");

    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: dravik-feed");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray("unknown option '--bogus'");
    QTest::newRow("bad port") << QStringList{"--port", "70000"} << 2 << QByteArray("--help");
    QTest::newRow("missing file") << QStringList{"--file", "/nonexistent/feed.txt"} << 1
                                  << QByteArray("/nonexistent/feed.txt: No such file or directory");
    QTest::newRow("directory as file") << QStringList{"--file", "/"} << 1 << QByteArray("/: Is a directory");
    QTest::newRow("broadcast without permission")
        << QStringList{"--host", "127.255.255.255", "--port", "9", "--count", "1", "--rate", "0"} << 1
        << QByteArray("needs --broadcast");
    QTest::newRow("broadcast allowed")
        << QStringList{"--host", "127.255.255.255", "--port", "9",          "--count",
                       "1",      "--rate",          "0",      "--broadcast"}
        << 0 << QByteArray("1 datagrams sent");
}

void TestFeedSender::exitStatusTellsWhatWentWrong()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, saying);

    const Run run = RunProgram(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(saying), (run.out + run.err).constData());
}

void TestFeedSender::listedSampleFeedReadsBackAsAFile()
{
    const Run run = RunProgram({"--list"});
    QCOMPARE(run.exitCode, 0);
    const auto decoded = DecodeFeedText(AsView(run.out));
    QVERIFY(std::holds_alternative<std::vector<std::string>>(decoded));
    QCOMPARE(AsList(std::get<std::vector<std::string>>(decoded)), AsList(SampleFeed()));
}

QTEST_APPLESS_MAIN(TestFeedSender)
#include "tst_feed_sender.moc"
