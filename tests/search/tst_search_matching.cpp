// The pieces the scan trusts to pass nothing over: the bulletin filter never rules out a bulletin
// that holds the query, the fast decoder reads escapes as the feed files define them, the literal
// finder finds what a plain search finds, the line count counts what a plain count does; and how a
// query matches a text.

#include "feed/CaseFold.h"
#include "feed/FeedEscapes.h"
#include "feed/TextRules.h"
#include "search/BulletinFilter.h"
#include "search/LineEnds.h"
#include "search/LiteralFinder.h"
#include "search/TextMatcher.h"
#include "tests/support/WholeWordCases.h"

#include <QTest>

#include <array>
#include <random>

namespace {

// Feed text with the rewrite's codes, spaces, line breaks, NULs and 8-bit letters mixed in.
std::string RandomDatagram(std::mt19937_64& random)
{
    // The NUL needs its explicit length of 1: as a plain literal it would become an empty piece.
    // Codes and plain words are drawn from one list, so chance puts a code inside a word or right
    // after it.
    static constexpr std::array<std::string_view, 30> pieces = {
        "/M80", "/M81",  "/G57", "/G47",    "/Q04",  "/Q21",
        "/Q24", "/7121", "/F04", "/T",      "EK/,",  "- #T1",
        "/.",   "/,",    " ",    "  ",      "\r",    "\t",
        "\n",   "Kivo",  "News", "harbour", "ferry", "a",
        "b",    "\xC9",  "\xE9", "UTC",     "+",     std::string_view("\0", 1)};
    std::string datagram;
    // Between 0 and 59 pieces, so the empty datagram comes up too. A remainder is used instead of
    // a standard distribution, whose results may differ between libraries for the same seed.
    const std::size_t count = random() % 60;
    for (std::size_t i = 0; i < count; ++i)
        datagram += pieces[random() % pieces.size()];
    return datagram;
}

std::string Folded(std::string text)
{
    for (char& c : text)
        c = char(feed::FoldCase(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

class SearchMatchingTest : public QObject {
    Q_OBJECT

private slots:
    void bulletinFilterNeverMissesABulletin();
    void bulletinFilterRulesOut_data();
    void bulletinFilterRulesOut();
    void literalFinderAsAPlainSearch();
    void lineEndsAsAPlainCount();
    void matcher_data();
    void matcher();
    void wholeWords_data();
    void wholeWords();
};

void SearchMatchingTest::bulletinFilterNeverMissesABulletin()
{
    // Every piece of every rewritten bulletin, in either case, must get through.
    std::mt19937_64 random(19);
    int checked = 0;
    for (int round = 0; round < 20'000; ++round) {
        const std::string datagram = RandomDatagram(random);
        const std::string bulletin = feed::RewriteBulletin(datagram);
        if (bulletin.empty())
            continue;
        for (int piece = 0; piece < 8; ++piece) {
            const std::size_t from = random() % bulletin.size();
            const std::size_t length = 1 + random() % std::min<std::size_t>(24, bulletin.size() - from);
            const std::string query = bulletin.substr(from, length);
            const bool matchCase = random() % 2 == 0;
            const std::string asked = matchCase ? query : Folded(query);
            if (!search::BulletinFilter(asked, matchCase).CouldHold(datagram))
                QFAIL(qPrintable(QStringLiteral("ruled out '%1' in the bulletin of '%2'")
                                     .arg(QString::fromLatin1(feed::EncodeEscapes(asked)),
                                          QString::fromLatin1(feed::EncodeEscapes(datagram)))));
            ++checked;
        }
    }
    QVERIFY(checked > 10'000);
}

// A filter that let everything through would pass the random test; the rows expecting false are
// what such a filter fails.
void SearchMatchingTest::bulletinFilterRulesOut_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("couldHold");
    QTest::newRow("word absent") << QByteArray("zanzibar") << QByteArray("/M80 harbour open") << false;
    QTest::newRow("word present") << QByteArray("harbour") << QByteArray("/M80 Harbour open") << true;
    QTest::newRow("before the marker is no bulletin")
        << QByteArray("harbour") << QByteArray("harbour /M80 open") << false;
    QTest::newRow("no marker") << QByteArray("harbour") << QByteArray("harbour") << false;
    QTest::newRow("joined by a deleted code")
        << QByteArray("harbour") << QByteArray("/M80 har/Q24bour") << true;
    QTest::newRow("split by a kept code") << QByteArray("harbour") << QByteArray("/M80 har/Q04bour") << false;
    QTest::newRow("joined by a removed segment")
        << QByteArray("harbour") << QByteArray("/M80 har/F04 anything/Tbour") << true;
    // In this row and the next the query stands nowhere in the datagram's own bytes, so a search
    // of the raw text alone would wrongly rule it out.
    QTest::newRow("the label's own words") << QByteArray("news0") << QByteArray("/M80 x") << true;
    QTest::newRow("a word running into a label")
        << QByteArray("portki") << QByteArray("/M80 port/M81") << true;
}

void SearchMatchingTest::bulletinFilterRulesOut()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, datagram);
    QFETCH(bool, couldHold);
    QCOMPARE(search::BulletinFilter(query.toStdString(), false).CouldHold(datagram.toStdString()), couldHold);
}

// The reference is std::string::find on texts folded beforehand, while the finder gets the
// unfolded ones and has to fold for itself.
void SearchMatchingTest::literalFinderAsAPlainSearch()
{
    std::mt19937_64 random(3);
    // So small an alphabet, with needles of 1 to 4 characters, makes hits and near misses
    // frequent.
    static constexpr std::string_view alphabet = "aAbB/M8 0";
    for (int round = 0; round < 5'000; ++round) {
        std::string haystack(random() % 200, ' ');
        for (char& c : haystack)
            c = alphabet[random() % alphabet.size()];
        std::string needle(1 + random() % 4, ' ');
        for (char& c : needle)
            c = alphabet[random() % alphabet.size()];
        const bool matchCase = random() % 2 == 0;
        const search::LiteralFinder finder(needle, matchCase);
        const std::string foldedHaystack = matchCase ? haystack : Folded(haystack);
        const std::string foldedNeedle = matchCase ? needle : Folded(needle);
        const char* begin = haystack.data();
        const char* end = begin + haystack.size();
        std::size_t expected = foldedHaystack.find(foldedNeedle);
        // The end pointer means no hit. Each search resumes one byte after the last hit, so
        // overlapping hits count: "aa" in "aaa" is found at 0 and at 1.
        for (const char* at = finder.Find(begin, end); at != end; at = finder.Find(at + 1, end)) {
            QCOMPARE(std::size_t(at - begin), expected);
            expected = foldedHaystack.find(foldedNeedle, expected + 1);
        }
        // Catches a hit the finder missed at the end; a surplus hit has already failed the
        // comparison in the loop.
        QCOMPARE(expected, std::string::npos);
    }
}

void SearchMatchingTest::lineEndsAsAPlainCount()
{
    // Every start and length over a text of line ends at random, and texts of nothing but line ends
    // long enough to fill the counters many times over.
    std::mt19937_64 random(7);
    std::string text(4'000, 'x');
    for (char& c : text) {
        if (random() % 9 == 0)
            c = '\n';
    }
    for (std::size_t start = 0; start < 70; ++start) {
        for (std::size_t size = 0; start + size <= text.size(); size += 1 + random() % 61) {
            const std::string_view piece = std::string_view(text).substr(start, size);
            QCOMPARE(search::CountLineEnds(piece),
                     std::uint64_t(std::count(piece.begin(), piece.end(), '\n')));
        }
    }
    for (const std::size_t size :
         {std::size_t(255 * 64), std::size_t(255 * 64 * 3 + 37), std::size_t(1) << 20}) {
        QCOMPARE(search::CountLineEnds(std::string(size, '\n')), std::uint64_t(size));
    }
}

void SearchMatchingTest::matcher_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("at"); // -1: no match
    QTest::newRow("folded") << QByteArray("harbour") << false << false << QByteArray("The HARBOUR") << 4;
    QTest::newRow("with case") << QByteArray("harbour") << true << false << QByteArray("The HARBOUR") << -1;
    QTest::newRow("Windows-1252 letters fold")
        << QByteArray("\x9A\xE9") << false << false << QByteArray("x\x8A\xC9") << 1;
    // 0xD7 and 0xF7 lie 0x20 apart like the letter pairs around them, so folding by distance alone
    // would match them.
    QTest::newRow("the multiplication sign has no case")
        << QByteArray("\xF7") << false << false << QByteArray("\xD7") << -1;
    // The "port" at 0 is refused because an "s" follows; the one at 7 stands between a space and a
    // full stop.
    QTest::newRow("whole word skips a part")
        << QByteArray("port") << false << true << QByteArray("ports, port.") << 7;
    QTest::newRow("8-bit letters are word letters")
        << QByteArray("caf") << false << true << QByteArray("caf\xE9 caf") << 5;
    // The lengths 3 and 4 are given because a QByteArray made from a bare literal would stop at
    // the NUL.
    QTest::newRow("NUL is text") << QByteArray("a\0b", 3) << false << false << QByteArray("xa\0b", 4) << 1;
}

void SearchMatchingTest::matcher()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(QByteArray, text);
    QFETCH(int, at);
    const search::TextMatcher matcher(query.toStdString(), matchCase, wholeWord);
    const std::optional<search::TextMatch> match = matcher.Find(text.toStdString());
    QCOMPARE(match ? int(match->at) : -1, at);
}

void SearchMatchingTest::wholeWords_data()
{
    AddWholeWordRows();
}

void SearchMatchingTest::wholeWords()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, starts);
    const search::TextMatcher matcher(word.toStdString(), false, true);
    const std::string haystack = text.toStdString();
    QList<int> found;
    for (std::optional<search::TextMatch> match = matcher.Find(haystack); match;
         match = matcher.Find(haystack, match->at + match->length))
        found << int(match->at);
    QCOMPARE(found, starts);
}

QTEST_GUILESS_MAIN(SearchMatchingTest)
#include "tst_search_matching.moc"
