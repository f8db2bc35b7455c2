// The recorder's own rules: its command line read as the window reads the same options, what it tells
// systemd of itself, and when it counts as healthy.

#include "recorder/RecorderOptions.h"
#include "recorder/Status.h"

#include <QCoreApplication>
#include <QTest>

using namespace recorder;
using namespace std::chrono_literals;

namespace {

std::optional<std::uint16_t> Services(const std::string& name)
{
    // The test's own services database: no machine's.
    if (name == "feed")
        return 6100;
    return std::nullopt;
}

} // namespace

class RecorderRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatItIsGiven_data();
    void readsWhatItIsGiven();
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
    void statusSaysWhatItKeeps_data();
    void statusSaysWhatItKeeps();
    void healthyWhileBothThreadsMove_data();
    void healthyWhileBothThreadsMove();
};

void RecorderRulesTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("dravik-recorder"));
}

void RecorderRulesTest::readsWhatItIsGiven_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("bind"); // empty: none
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("addressGiven");
    QTest::addColumn<qulonglong>("cap");
    QTest::addColumn<int>("silence");

    QTest::newRow("nothing: port 5555 on every address")
        << QStringList{} << 5555 << "" << QStringList{} << false << (1ull << 30) << 0;
    QTest::newRow("a port, as the window reads it: hexadecimal, low 16 bits")
        << QStringList{"--port", "$10001"} << 1 << "" << QStringList{} << true << (1ull << 30) << 0;
    QTest::newRow("a service name") << QStringList{"-p", "feed"} << 6100 << "" << QStringList{} << true
                                    << (1ull << 30) << 0;
    QTest::newRow("address and groups")
        << QStringList{"--bind", "::", "--group", "ff15::1%lo", "--group", "ff15::2"} << 5555
        << "::" << QStringList{"ff15::1%lo", "ff15::2"} << true << (1ull << 30) << 0;
    QTest::newRow("groups alone leave the address to the socket")
        << QStringList{"--group", "239.1.2.3"} << 5555 << "" << QStringList{"239.1.2.3"} << false
        << (1ull << 30) << 0;
    QTest::newRow("cap and silence") << QStringList{"--record-cap", "2G", "--silence", "30"} << 5555 << ""
                                     << QStringList{} << false << (2ull << 30) << 30;
}

void RecorderRulesTest::readsWhatItIsGiven()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, port);
    QFETCH(QString, bind);
    QFETCH(QStringList, groups);
    QFETCH(bool, addressGiven);
    QFETCH(qulonglong, cap);
    QFETCH(int, silence);

    const auto parsed = ParseRecorderCommandLine(arguments, &Services);
    const auto* options = std::get_if<RecorderOptions>(&parsed);
    QVERIFY2(options, options ? "" : qPrintable(std::get<cmdline::EarlyExit>(parsed).text));
    QCOMPARE(int(options->port), port);
    QCOMPARE(options->bind ? QString::fromStdString(net::AddressText(*options->bind)) : QString(), bind);
    QStringList texts;
    for (const std::string& text : options->groupTexts)
        texts << QString::fromStdString(text);
    QCOMPARE(texts, groups);
    QCOMPARE(options->groups.size(), std::size_t(groups.size()));
    QCOMPARE(options->addressGiven, addressGiven);
    QCOMPARE(qulonglong(options->recordingCap), cap);
    QCOMPARE(int(options->silence.count()), silence);
}

void RecorderRulesTest::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    QTest::newRow("port no number") << QStringList{"--port", "nowhere"}
                                    << "'nowhere' is not a valid integer value";
    QTest::newRow("bind no address") << QStringList{"--bind", "nowhere"}
                                     << "'nowhere' is no IPv4 or IPv6 address";
    QTest::newRow("group of the other family")
        << QStringList{"--bind", "127.0.0.1", "--group", "ff15::1"}
        << "the group ff15::1 is not of the same IP version as the address listened on";
    QTest::newRow("cap too small") << QStringList{"--record-cap", "1K"} << "'1K' is no size of at least 1M";
    QTest::newRow("silence no number")
        << QStringList{"--silence", "soon"} << "'soon' is no number of seconds (0 to 86400)";
    QTest::newRow("silence longer than a day")
        << QStringList{"--silence", "86401"} << "'86401' is no number of seconds (0 to 86400)";
    QTest::newRow("a window's option") << QStringList{"--listen"} << "Unknown option 'listen'";
    QTest::newRow("positional") << QStringList{"5555"} << "unexpected argument '5555'";
}

void RecorderRulesTest::refusesWhatItCannotUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const auto parsed = ParseRecorderCommandLine(arguments, &Services);
    const auto* exit = std::get_if<cmdline::EarlyExit>(&parsed);
    QVERIFY(exit);
    QCOMPARE(exit->code, 2);
    QCOMPARE(exit->text, "dravik-recorder: " + reason + " (see dravik-recorder --help)\n");
}

void RecorderRulesTest::statusSaysWhatItKeeps_data()
{
    QTest::addColumn<qulonglong>("kept");
    QTest::addColumn<qulonglong>("tooLong");
    QTest::addColumn<int>("silentFor"); // -1: not silent
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("expected");

    QTest::newRow("at work") << 1200ull << 0ull << -1 << ""
                             << "Recording [::]:5555 (systemd's socket): 1200 datagrams kept, 3 not kept, 5 "
                                "dropped by the system";
    QTest::newRow("one kept, some too long")
        << 1ull << 2ull << -1 << ""
        << "Recording [::]:5555 (systemd's socket): 1 datagram kept, 3 not kept, 5 dropped by the system, 2 "
           "too long to keep";
    QTest::newRow("silent")
        << 0ull << 0ull << 75 << ""
        << "Recording [::]:5555 (systemd's socket): 0 datagrams kept, 3 not kept, 5 dropped "
           "by the system; no datagram for 75 s";
    QTest::newRow("unwell")
        << 7ull << 0ull << -1 << "the disk has not answered the writing thread for 21 s"
        << "Recording [::]:5555 (systemd's socket): 7 datagrams kept, 3 not kept, 5 dropped "
           "by the system; unwell: the disk has not answered the writing thread for 21 s";
}

void RecorderRulesTest::statusSaysWhatItKeeps()
{
    QFETCH(qulonglong, kept);
    QFETCH(qulonglong, tooLong);
    QFETCH(int, silentFor);
    QFETCH(QString, trouble);
    QFETCH(QString, expected);

    StatusFigures figures;
    figures.listening = "[::]:5555 (systemd's socket)";
    figures.kept = kept;
    figures.notKept = 3;
    figures.systemDrops = 5;
    figures.tooLong = tooLong;
    if (silentFor >= 0)
        figures.silentFor = std::chrono::seconds(silentFor);
    figures.trouble = trouble.toStdString();
    QCOMPARE(QString::fromStdString(StatusText(figures)), expected);
}

void RecorderRulesTest::healthyWhileBothThreadsMove_data()
{
    QTest::addColumn<int>("readerAgo"); // seconds
    QTest::addColumn<int>("writerAgo");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both just moved") << 0 << 0 << true << "";
    QTest::newRow("a writer at its patience") << 0 << 20 << true << "";
    QTest::newRow("a writer past it")
        << 0 << 21 << true << "the disk has not answered the writing thread for 21 s";
    QTest::newRow("a reader past its patience")
        << 11 << 0 << true << "the reading thread has not come round for 11 s";
    QTest::newRow("a reader that stopped") << 0 << 0 << false << "the reading thread has stopped";
}

void RecorderRulesTest::healthyWhileBothThreadsMove()
{
    QFETCH(int, readerAgo);
    QFETCH(int, writerAgo);
    QFETCH(bool, reading);
    QFETCH(QString, expected);

    const auto now = std::chrono::steady_clock::time_point(1h);
    const Health health{now, now - std::chrono::seconds(readerAgo), now - std::chrono::seconds(writerAgo),
                        reading};
    QCOMPARE(QString::fromStdString(Unhealthy(health)), expected);
}

QTEST_GUILESS_MAIN(RecorderRulesTest)
#include "tst_recorder_rules.moc"
