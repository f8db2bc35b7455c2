#include "tools/sender/FeedOptions.h"

#include <QtTest>

using namespace sender;

namespace {

// The options that differ from the defaults, as "name=value" words, so each row states only what
// its arguments change.
QString Changes(const FeedOptions& options)
{
    const FeedOptions defaults;
    QStringList words;
    if (options.help)
        words << "help";
    if (options.list)
        words << "list";
    if (options.host != defaults.host)
        words << "host=" + QString::fromStdString(options.host);
    if (options.port != defaults.port)
        words << "port=" + QString::number(options.port);
    if (options.broadcast)
        words << "broadcast";
    switch (options.kind) {
    case FeedKind::Sample:
        break;
    case FeedKind::File:
        words << "file=" + QString::fromStdString(options.file);
        break;
    case FeedKind::Capture:
        words << "pcap=" + QString::fromStdString(options.file);
        break;
    case FeedKind::Generate:
        words << "generate";
        break;
    case FeedKind::Random:
        words << "random";
        break;
    }
    if (options.filter)
        words << "filter=" + QString::fromStdString(*options.filter);
    if (options.size)
        words << "size=" + QString::number(*options.size);
    if (options.maxSize != defaults.maxSize)
        words << "max-size=" + QString::number(options.maxSize);
    if (options.logMarker)
        words << "log-marker";
    if (options.bulletinEvery != 0)
        words << "bulletin-every=" + QString::number(options.bulletinEvery);
    if (options.seed)
        words << "seed=" + QString::number(*options.seed);
    if (options.loop)
        words << "loop";
    if (options.count)
        words << "count=" + QString::number(*options.count);
    if (options.rate != defaults.rate)
        words << "rate=" + QString::number(options.rate);
    if (options.timed)
        words << "timed";
    return words.join(' ');
}

// The views point into the strings of texts, so texts has to be complete before the first view is
// made: a vector that grows moves its strings and would leave earlier views dangling. Both vectors
// end with the call, but the result stays usable, as its host, file and message are strings of
// their own.
std::variant<FeedOptions, ArgumentError> Parse(const QStringList& arguments)
{
    std::vector<std::string> texts;
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return ParseArguments(views);
}

// What a parse gives, for failure messages of either kind.
QString Outcome(const std::variant<FeedOptions, ArgumentError>& parsed)
{
    if (const auto* error = std::get_if<ArgumentError>(&parsed))
        return "refused: " + QString::fromStdString(error->message);
    return "accepted: " + Changes(std::get<FeedOptions>(parsed));
}

} // namespace

// As usual in Qt Test, a slot ending in _data supplies the rows for the test named before the
// ending, and the test runs once for each row.
class TestFeedArguments : public QObject {
    Q_OBJECT

private slots:
    void readsOptions_data();
    void readsOptions();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void usageTextNamesEveryOption_data();
    void usageTextNamesEveryOption();
};

void TestFeedArguments::readsOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("changes");

    QTest::newRow("no arguments: the sample feed once") << QStringList{} << "";
    QTest::newRow("destination") << QStringList{"--host", "10.0.0.255", "--port", "6000", "--broadcast"}
                                 << "host=10.0.0.255 port=6000 broadcast";
    QTest::newRow("value after equals sign")
        << QStringList{"--port=6001", "--rate=2.5"} << "port=6001 rate=2.5";
    QTest::newRow("lowest port") << QStringList{"--port", "1"} << "port=1";
    QTest::newRow("highest port") << QStringList{"--port", "65535"} << "port=65535";
    QTest::newRow("later value wins") << QStringList{"--port", "6000", "--port", "7000"} << "port=7000";
    QTest::newRow("host name") << QStringList{"--host", "localhost"} << "host=localhost";
    QTest::newRow("IPv6 loopback") << QStringList{"--host", "::1"} << "host=::1";
    QTest::newRow("IPv6 in brackets") << QStringList{"--host=[::1]"} << "host=[::1]";
    QTest::newRow("IPv6 group on an interface")
        << QStringList{"--host", "ff15::1234%lo"} << "host=ff15::1234%lo";
    QTest::newRow("IPv4 multicast group") << QStringList{"--host", "239.1.2.3"} << "host=239.1.2.3";
    QTest::newRow("file") << QStringList{"--file", "feed.txt"} << "file=feed.txt";
    QTest::newRow("standard input") << QStringList{"--file", "-"} << "file=-";
    QTest::newRow("value that looks like an option") << QStringList{"--file", "--loop"} << "file=--loop";
    QTest::newRow("empty datagrams") << QStringList{"--generate", "0"} << "generate size=0";
    QTest::newRow("size alone generates") << QStringList{"--size", "0"} << "generate size=0";
    QTest::newRow("largest datagram") << QStringList{"--generate", "65507"} << "generate size=65507";
    QTest::newRow("later size wins") << QStringList{"--generate", "10", "--size", "20"} << "generate size=20";
    QTest::newRow("benchmark traffic")
        << QStringList{"--generate", "1024", "--log-marker", "--bulletin-every", "10", "--count", "100000",
                       "--rate",     "0"}
        << "generate size=1024 log-marker bulletin-every=10 count=100000 rate=0";
    QTest::newRow("log marker fits exactly")
        << QStringList{"--generate", "47", "--log-marker"} << "generate size=47 log-marker";
    QTest::newRow("bulletin marker fits exactly")
        << QStringList{"--generate", "4", "--bulletin-every", "1"} << "generate size=4 bulletin-every=1";
    QTest::newRow("bulletin after the log prefix fits exactly")
        << QStringList{"--generate", "59", "--log-marker", "--bulletin-every", "2"}
        << "generate size=59 log-marker bulletin-every=2";
    QTest::newRow("random") << QStringList{"--random"} << "random";
    QTest::newRow("random of one size") << QStringList{"--random", "--size", "0"} << "random size=0";
    QTest::newRow("size before random") << QStringList{"--size", "100", "--random"} << "random size=100";
    QTest::newRow("random bounded and seeded")
        << QStringList{"--random", "--max-size", "1024", "--seed", "7"} << "random max-size=1024 seed=7";
    QTest::newRow("largest seed") << QStringList{"--random", "--seed", "18446744073709551615"}
                                  << "random seed=18446744073709551615";
    QTest::newRow("loop") << QStringList{"--loop"} << "loop";
    QTest::newRow("count") << QStringList{"--count", "5"} << "count=5";
    QTest::newRow("as fast as possible") << QStringList{"--rate", "0"} << "rate=0";
    QTest::newRow("slower than one a second") << QStringList{"--rate", "0.5"} << "rate=0.5";
    QTest::newRow("list") << QStringList{"--list", "--loop"} << "list loop";
    QTest::newRow("timed recording") << QStringList{"--file", "r.feed", "--timed"} << "file=r.feed timed";
    QTest::newRow("timed before the file")
        << QStringList{"--timed", "--file", "r.feed"} << "file=r.feed timed";
    QTest::newRow("timed rounds until interrupted")
        << QStringList{"--file", "r.feed", "--timed", "--loop"} << "file=r.feed loop timed";
    QTest::newRow("timed count") << QStringList{"--file", "-", "--timed", "--count", "7"}
                                 << "file=- count=7 timed";
    QTest::newRow("timed to IPv6") << QStringList{"--file", "r.feed", "--timed", "--host", "::1"}
                                   << "host=::1 file=r.feed timed";
    QTest::newRow("capture") << QStringList{"--pcap", "c.pcapng"} << "pcap=c.pcapng";
    QTest::newRow("capture on standard input") << QStringList{"--pcap", "-"} << "pcap=-";
    QTest::newRow("capture filtered") << QStringList{"--pcap", "c.pcap", "--filter", "udp dst port 5555"}
                                      << "pcap=c.pcap filter=udp dst port 5555";
    QTest::newRow("filter before the capture")
        << QStringList{"--filter=ip6", "--pcap=c.pcap"} << "pcap=c.pcap filter=ip6";
    QTest::newRow("timed capture") << QStringList{"--pcap", "c.pcap", "--timed", "--loop"}
                                   << "pcap=c.pcap loop timed";
    QTest::newRow("capture at a rate")
        << QStringList{"--pcap", "c.pcap", "--rate", "0"} << "pcap=c.pcap rate=0";
    QTest::newRow("capture listed") << QStringList{"--pcap", "c.pcap", "--list"} << "list pcap=c.pcap";
    QTest::newRow("help wins over what follows") << QStringList{"--help", "--bogus"} << "help";
    QTest::newRow("short help") << QStringList{"-h"} << "help";
}

void TestFeedArguments::readsOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, changes);

    const auto parsed = Parse(arguments);
    const auto* options = std::get_if<FeedOptions>(&parsed);
    // The outcome goes into the failure message, so a row that is refused by mistake shows the
    // parser's own reason.
    QVERIFY2(options, qPrintable(Outcome(parsed)));
    QCOMPARE(Changes(*options), changes);
}

void TestFeedArguments::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << QStringList{"-x"} << "unknown option '-x'";
    QTest::newRow("stray word") << QStringList{"127.0.0.1"} << "unexpected argument '127.0.0.1'";
    QTest::newRow("lone dash") << QStringList{"-"} << "unexpected argument '-'";
    QTest::newRow("missing port") << QStringList{"--port"} << "--port needs a port";
    QTest::newRow("port 0") << QStringList{"--port", "0"} << "--port: '0' is not a port";
    QTest::newRow("port above 65535") << QStringList{"--port", "65536"} << "--port: '65536' is not a port";
    QTest::newRow("negative port") << QStringList{"--port", "-1"} << "--port: '-1' is not a port";
    QTest::newRow("port with blank") << QStringList{"--port", " 80"} << "--port: ' 80' is not a port";
    QTest::newRow("port name") << QStringList{"--port", "http"} << "--port: 'http' is not a port";
    QTest::newRow("empty value after equals") << QStringList{"--port="} << "--port: '' is not a port";
    QTest::newRow("rate word") << QStringList{"--rate", "fast"} << "--rate: 'fast' is not a number";
    QTest::newRow("negative rate") << QStringList{"--rate", "-1"} << "--rate: '-1' is not a number";
    QTest::newRow("infinite rate") << QStringList{"--rate", "inf"} << "--rate: 'inf' is not a number";
    QTest::newRow("rate NaN") << QStringList{"--rate", "nan"} << "--rate: 'nan' is not a number";
    QTest::newRow("rate with exponent") << QStringList{"--rate", "1e3"} << "--rate: '1e3' is not a number";
    QTest::newRow("missing rate") << QStringList{"--rate"} << "--rate needs a number";
    QTest::newRow("count 0") << QStringList{"--count", "0"} << "--count: '0' is not a whole number";
    QTest::newRow("count beyond 64 bits")
        << QStringList{"--count", "18446744073709551616"} << "--count: '18446744073709551616' is not";
    QTest::newRow("size beyond a datagram")
        << QStringList{"--generate", "65508"} << "--generate: '65508' is not a size";
    QTest::newRow("size with sign") << QStringList{"--size", "+5"} << "--size: '+5' is not a size";
    QTest::newRow("max size beyond a datagram")
        << QStringList{"--random", "--max-size", "65508"} << "--max-size: '65508' is not a size";
    QTest::newRow("bulletin every 0")
        << QStringList{"--generate", "10", "--bulletin-every", "0"} << "--bulletin-every: '0' is not";
    QTest::newRow("flag with a value") << QStringList{"--loop=yes"} << "--loop takes no value";
    QTest::newRow("empty host") << QStringList{"--host", ""} << "--host needs an address";
    QTest::newRow("empty file name") << QStringList{"--file="} << "--file needs a path";
    QTest::newRow("file and generate") << QStringList{"--file", "a", "--generate", "5"} << "choose one of";
    QTest::newRow("generate and random") << QStringList{"--generate", "5", "--random"} << "choose one of";
    QTest::newRow("size with a file") << QStringList{"--file", "a", "--size", "5"} << "--size goes with";
    QTest::newRow("file and capture") << QStringList{"--file", "a", "--pcap", "b"} << "choose one of";
    QTest::newRow("capture and random") << QStringList{"--pcap", "b", "--random"} << "choose one of";
    QTest::newRow("size with a capture") << QStringList{"--pcap", "b", "--size", "5"} << "--size goes with";
    QTest::newRow("empty capture name") << QStringList{"--pcap="} << "--pcap needs a path";
    QTest::newRow("filter without a capture")
        << QStringList{"--filter", "udp"} << "--filter goes with --pcap";
    QTest::newRow("filter on a file")
        << QStringList{"--file", "a", "--filter", "udp"} << "--filter goes with --pcap";
    QTest::newRow("empty filter") << QStringList{"--pcap", "b", "--filter", ""}
                                  << "--filter needs a packet filter";
    QTest::newRow("missing filter") << QStringList{"--pcap", "b", "--filter"}
                                    << "--filter needs a packet filter";
    QTest::newRow("timed capture with a rate")
        << QStringList{"--pcap", "b", "--timed", "--rate", "5"} << "--timed and --rate exclude";
    QTest::newRow("log marker on the sample") << QStringList{"--log-marker"} << "--log-marker goes with";
    QTest::newRow("log marker on random")
        << QStringList{"--random", "--log-marker"} << "--log-marker goes with";
    QTest::newRow("bulletins on a file")
        << QStringList{"--file", "a", "--bulletin-every", "3"} << "--bulletin-every goes with";
    QTest::newRow("max size on generated")
        << QStringList{"--generate", "10", "--max-size", "10"} << "--max-size goes with";
    QTest::newRow("seed on the sample") << QStringList{"--seed", "1"} << "--seed goes with";
    QTest::newRow("fixed and bounded size")
        << QStringList{"--random", "--size", "10", "--max-size", "20"} << "--size and --max-size exclude";
    QTest::newRow("loop and count") << QStringList{"--loop", "--count", "2"} << "--loop and --count exclude";
    QTest::newRow("timed sample") << QStringList{"--timed"} << "--timed goes with --file";
    QTest::newRow("timed generated") << QStringList{"--generate", "10", "--timed"}
                                     << "--timed goes with --file";
    QTest::newRow("timed random") << QStringList{"--timed", "--random"} << "--timed goes with --file";
    QTest::newRow("timed with a rate")
        << QStringList{"--file", "r.feed", "--timed", "--rate", "5"} << "--timed and --rate exclude";
    QTest::newRow("timed with the default rate written out")
        << QStringList{"--rate=10", "--file", "r.feed", "--timed"} << "--timed and --rate exclude";
    QTest::newRow("timed with as fast as possible")
        << QStringList{"--file", "r.feed", "--rate", "0", "--timed"} << "--timed and --rate exclude";
    QTest::newRow("timed list") << QStringList{"--file", "r.feed", "--timed", "--list"}
                                << "--timed and --list exclude";
    QTest::newRow("timed with a value")
        << QStringList{"--file", "r.feed", "--timed=yes"} << "--timed takes no value";
    QTest::newRow("broadcast to IPv6")
        << QStringList{"--host", "ff02::1", "--broadcast"} << "--broadcast goes with IPv4";
    QTest::newRow("broadcast to IPv6 in brackets")
        << QStringList{"--broadcast", "--host", "[::1]"} << "--broadcast goes with IPv4";
    QTest::newRow("log marker does not fit")
        << QStringList{"--generate", "46", "--log-marker"} << "--log-marker needs a size of at least 47";
    QTest::newRow("bulletin marker does not fit") << QStringList{"--generate", "3", "--bulletin-every", "1"}
                                                  << "--bulletin-every needs a size of at least 4";
    QTest::newRow("bulletin after the log prefix does not fit")
        << QStringList{"--generate", "58", "--log-marker", "--bulletin-every", "1"}
        << "--bulletin-every needs a size of at least 59";
    QTest::newRow("error before help") << QStringList{"--bogus", "--help"} << "unknown option '--bogus'";
}

void TestFeedArguments::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const auto parsed = Parse(arguments);
    const auto* error = std::get_if<ArgumentError>(&parsed);
    // Holds the error as a pointer into parsed, which is null when the arguments were accepted;
    // the message then lists the options that got through.
    QVERIFY2(error, qPrintable(Outcome(parsed)));
    QVERIFY2(QString::fromStdString(error->message).startsWith(message), error->message.c_str());
}

void TestFeedArguments::usageTextNamesEveryOption_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("--help") << "--help" << QStringList{"--help"};
    QTest::newRow("--list") << "--list" << QStringList{"--list"};
    QTest::newRow("--host") << "--host" << QStringList{"--host", "127.0.0.1"};
    QTest::newRow("--port") << "--port" << QStringList{"--port", "5555"};
    QTest::newRow("--broadcast") << "--broadcast" << QStringList{"--broadcast"};
    QTest::newRow("--file") << "--file" << QStringList{"--file", "-"};
    QTest::newRow("--generate") << "--generate" << QStringList{"--generate", "10"};
    QTest::newRow("--log-marker") << "--log-marker" << QStringList{"--generate", "60", "--log-marker"};
    QTest::newRow("--bulletin-every")
        << "--bulletin-every" << QStringList{"--generate", "9", "--bulletin-every", "2"};
    QTest::newRow("--random") << "--random" << QStringList{"--random"};
    QTest::newRow("--size") << "--size" << QStringList{"--size", "10"};
    QTest::newRow("--max-size") << "--max-size" << QStringList{"--random", "--max-size", "10"};
    QTest::newRow("--seed") << "--seed" << QStringList{"--random", "--seed", "1"};
    QTest::newRow("--loop") << "--loop" << QStringList{"--loop"};
    QTest::newRow("--count") << "--count" << QStringList{"--count", "1"};
    QTest::newRow("--rate") << "--rate" << QStringList{"--rate", "1"};
    QTest::newRow("--timed") << "--timed" << QStringList{"--file", "-", "--timed"};
    QTest::newRow("--pcap") << "--pcap" << QStringList{"--pcap", "-"};
    QTest::newRow("--filter") << "--filter" << QStringList{"--pcap", "-", "--filter", "udp"};
}

void TestFeedArguments::usageTextNamesEveryOption()
{
    QFETCH(QString, option);
    QFETCH(QStringList, arguments);

    const auto parsed = Parse(arguments);
    // Guards against a usage text that goes on naming an option the parser no longer knows.
    QVERIFY2(std::holds_alternative<FeedOptions>(parsed), qPrintable(Outcome(parsed)));
    // Two blanks before and one after the name match an entry in the list of options. A mention in
    // running text, with one blank before it, does not count, and neither does a longer name that
    // merely begins the same way.
    QVERIFY2(QString::fromStdString(UsageText()).contains("  " + option + " "), qPrintable(option));
}

// The parser and the texts need no application object and no event loop, so this main creates
// none.
QTEST_APPLESS_MAIN(TestFeedArguments)
#include "tst_feed_arguments.moc"
