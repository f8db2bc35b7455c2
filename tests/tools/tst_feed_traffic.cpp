#include "tests/tools/FeedBytes.h"
#include "tools/sender/FeedSource.h"
#include "tools/sender/Generators.h"
#include "tools/sender/SampleFeed.h"

#include <QtTest>

using namespace sender;

namespace {

// The monitor reads at most this many bytes of a datagram and refuses longer ones.
constexpr std::size_t kMonitorBuffer = 1024;

// The marker is the character at index 46, so 47 characters are the least a log line can have. The
// length is tested first because a shorter datagram has no such index.
bool HasLogMarker(std::string_view datagram)
{
    return datagram.size() >= 47 && datagram[46] == '!';
}

int CountWith(const std::vector<std::string>& datagrams, const std::function<bool(std::string_view)>& test)
{
    return static_cast<int>(std::count_if(datagrams.begin(), datagrams.end(), test));
}

} // namespace

class TestFeedTraffic : public QObject {
    Q_OBJECT

private slots:
    void sampleFeedHoldsWhatTheMonitorShows_data();
    void sampleFeedHoldsWhatTheMonitorShows();
    void sampleFeedFitsTheMonitorsBuffer();
    void sampleLogLinesKeepTheirLayout();
    void generatedDatagramsFollowTheirSettings_data();
    void generatedDatagramsFollowTheirSettings();
    void randomDatagramsRepeatWithTheSeed();
    void randomDatagramsStayWithinTheirLengths_data();
    void randomDatagramsStayWithinTheirLengths();
    void randomDatagramsMixInWhatTheMonitorMustSurvive_data();
    void randomDatagramsMixInWhatTheMonitorMustSurvive();
    void listSourceGoesRound();
};

void TestFeedTraffic::sampleFeedHoldsWhatTheMonitorShows_data()
{
    QTest::addColumn<QByteArray>("piece");

    // Each text is both the row's name and the piece searched for, so a failure names what the
    // sample lacks.
    for (const char* piece : {"/M80", "/M81", "/M81/G57", "/M81/G47", "/7121", "/F04", "/T", "EK/,", "- #T1",
                              "/.", "/,", "/Q04", "/Q21", "/Q24", "  ", "\r", "\t"})
        QTest::newRow(piece) << QByteArray(piece);
}

void TestFeedTraffic::sampleFeedHoldsWhatTheMonitorShows()
{
    QFETCH(QByteArray, piece);

    const int holding = CountWith(SampleFeed(), [&](std::string_view datagram) {
        return datagram.find(AsView(piece)) != std::string_view::npos;
    });
    QVERIFY2(holding > 0, piece.constData());
}

void TestFeedTraffic::sampleFeedFitsTheMonitorsBuffer()
{
    QVERIFY(SampleFeed().size() >= 24);
    // A datagram of exactly 1024 bytes still fits.
    for (const std::string& datagram : SampleFeed())
        QVERIFY2(datagram.size() <= kMonitorBuffer, datagram.c_str());
}

void TestFeedTraffic::sampleLogLinesKeepTheirLayout()
{
    const std::vector<std::string>& feed = SampleFeed();
    QVERIFY(CountWith(feed, HasLogMarker) >= 8);
    QVERIFY2(CountWith(feed, [](std::string_view datagram) { return !HasLogMarker(datagram); }) >= 8,
             "most of the sample should be bulletins and other datagrams");
    QVERIFY2(CountWith(feed,
                       [](std::string_view datagram) {
                           return HasLogMarker(datagram) && datagram.size() > 567;
                       }) > 0,
             "one log line should be longer than the log keeps");
    for (const std::string& datagram : feed) {
        if (!HasLogMarker(datagram))
            continue;
        // The tail from character 56 is the log text: no "!" of the header may move it.
        QVERIFY2(datagram.size() >= 55, datagram.c_str());
        // Indexes 0 to 45 come before the marker, so the "!" at index 46 must be the first one in
        // the datagram.
        QVERIFY2(datagram.substr(0, 46).find('!') == std::string::npos, datagram.c_str());
        QVERIFY2(datagram.substr(0, 55).find('\n') == std::string::npos, datagram.c_str());
    }
}

void TestFeedTraffic::generatedDatagramsFollowTheirSettings_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("logMarker");
    QTest::addColumn<int>("bulletinEvery");

    QTest::newRow("empty") << 0 << false << 0;
    QTest::newRow("short plain") << 20 << false << 0;
    // "/M80" and "/M81" are 4 characters long, so the bulletin marker fills the whole datagram.
    QTest::newRow("marker only") << 4 << false << 1;
    QTest::newRow("log marker only") << 47 << true << 0;
    // The header takes 55 characters and the bulletin marker 4, which makes 59 the smallest size
    // that holds both.
    QTest::newRow("log and bulletin at the smallest size") << 59 << true << 3;
    QTest::newRow("buffer size, one bulletin in ten") << 1024 << true << 10;
    QTest::newRow("oversize plain") << 1025 << false << 2;
    QTest::newRow("largest datagram") << 65507 << true << 4;
}

void TestFeedTraffic::generatedDatagramsFollowTheirSettings()
{
    QFETCH(int, size);
    QFETCH(bool, logMarker);
    QFETCH(int, bulletinEvery);

    const GenerateSettings settings{static_cast<std::size_t>(size), logMarker,
                                    static_cast<std::uint64_t>(bulletinEvery)};
    // 25 datagrams are enough for several bulletins in each row that has them: one in ten gives
    // indexes 0, 10 and 20.
    for (std::uint64_t index = 0; index < 25; ++index) {
        const std::string datagram = GeneratedDatagram(index, settings);
        const QByteArray row = "datagram " + QByteArray::number(static_cast<qulonglong>(index));
        QCOMPARE(datagram.size(), static_cast<std::size_t>(size));
        QCOMPARE(HasLogMarker(datagram), logMarker);

        // Zero means no bulletins, and testing it first also keeps the modulo from dividing by
        // zero.
        const bool bulletin = bulletinEvery != 0 && index % static_cast<std::uint64_t>(bulletinEvery) == 0;
        // Bulletins alternate between the two markers. With one in three, index 0 has 0 / 3 = 0
        // and carries "/M80", index 3 gives 1 and carries "/M81", and index 6 gives 2 and carries
        // "/M80" again.
        const bool first = bulletin && (index / static_cast<std::uint64_t>(bulletinEvery)) % 2 == 0;
        QVERIFY2((datagram.find("/M80") != std::string::npos) == (bulletin && first), row);
        QVERIFY2((datagram.find("/M81") != std::string::npos) == (bulletin && !first), row);
        QVERIFY2(datagram.find('\0') == std::string::npos, row);
    }
}

void TestFeedTraffic::randomDatagramsRepeatWithTheSeed()
{
    // No fixed size, so the lengths are drawn as well and have to repeat with the seed like the
    // bytes.
    const RandomSettings settings{std::nullopt, 2000};
    FeedSource first = FeedSource::Random(settings, 42);
    FeedSource again = FeedSource::Random(settings, 42);
    FeedSource other = FeedSource::Random(settings, 43);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        const std::string datagram = first.Next();
        QCOMPARE(AsBytes(again.Next()), AsBytes(datagram));
        // Stops drawing from `other` after the first difference, as one is enough to show that the
        // seed matters.
        differs = differs || other.Next() != datagram;
    }
    QVERIFY(differs);
}

void TestFeedTraffic::randomDatagramsStayWithinTheirLengths_data()
{
    QTest::addColumn<int>("fixedSize");
    QTest::addColumn<int>("maxSize");

    QTest::newRow("fixed empty") << 0 << 65507;
    QTest::newRow("fixed 1025") << 1025 << 65507;
    QTest::newRow("fixed largest") << 65507 << 65507;
    // -1 stands for no fixed size, which leaves only the upper bound.
    QTest::newRow("bounded at 0") << -1 << 0;
    // One byte too short for a log marker, which needs index 46.
    QTest::newRow("bounded at 46") << -1 << 46;
    QTest::newRow("bounded at 1024") << -1 << 1024;
    QTest::newRow("full range") << -1 << 65507;
}

void TestFeedTraffic::randomDatagramsStayWithinTheirLengths()
{
    QFETCH(int, fixedSize);
    QFETCH(int, maxSize);

    RandomSettings settings{std::nullopt, static_cast<std::size_t>(maxSize)};
    if (fixedSize >= 0)
        settings.size = static_cast<std::size_t>(fixedSize);
    // One generator serves all 40 draws, so each continues from the state the last one left.
    std::mt19937_64 generator(7);
    for (int i = 0; i < 40; ++i) {
        const std::size_t size = RandomDatagram(generator, settings).size();
        if (fixedSize >= 0)
            QCOMPARE(size, static_cast<std::size_t>(fixedSize));
        else
            QVERIFY(size <= static_cast<std::size_t>(maxSize));
    }
}

void TestFeedTraffic::randomDatagramsMixInWhatTheMonitorMustSurvive_data()
{
    QTest::addColumn<QByteArray>("piece");

    for (const char* piece : {"/M80", "/M81", "/M81/G57", "/F04", "/7121", "\r\n", "\n\n", "<img src=x>"})
        QTest::newRow(piece) << QByteArray(piece);
    // Needs the explicit length. Taken as a C string it would be empty, and an empty piece is
    // found in every datagram.
    QTest::newRow("NUL") << QByteArray("\0", 1);
}

void TestFeedTraffic::randomDatagramsMixInWhatTheMonitorMustSurvive()
{
    QFETCH(QByteArray, piece);

    std::mt19937_64 generator(1);
    // The seed and the 300 draws are fixed, so a piece is either found on each run or on none.
    // Changing how random datagrams are drawn can make a rare piece drop out.
    const RandomSettings settings{std::nullopt, kMonitorBuffer};
    std::vector<std::string> datagrams;
    for (int i = 0; i < 300; ++i)
        datagrams.push_back(RandomDatagram(generator, settings));

    QVERIFY(CountWith(datagrams, [&](std::string_view datagram) {
                return datagram.find(AsView(piece)) != std::string_view::npos;
            }) > 0);
    QVERIFY(CountWith(datagrams, HasLogMarker) > 0);
    // Long enough to have a character at index 46, yet not "!", so the monitor also meets long
    // datagrams that are no log lines.
    QVERIFY(CountWith(datagrams, [](std::string_view datagram) {
                return datagram.size() > 46 && !HasLogMarker(datagram);
            }) > 0);
}

void TestFeedTraffic::listSourceGoesRound()
{
    // The empty entry counts as a datagram: a round has three, and seven draws make two rounds and
    // one more.
    FeedSource source = FeedSource::FromList({"a", "", "c"});
    QCOMPARE(source.RoundSize(), 3u);
    QByteArrayList sent;
    for (int i = 0; i < 7; ++i)
        sent << AsBytes(source.Next());
    QCOMPARE(sent, (QByteArrayList{"a", "", "c", "a", "", "c", "a"}));
}

QTEST_APPLESS_MAIN(TestFeedTraffic)
#include "tst_feed_traffic.moc"
