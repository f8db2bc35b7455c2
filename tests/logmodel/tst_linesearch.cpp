// Finding text in the log's lines: case folding over Windows-1252, matches that move with their lines
// while the log grows at either end and trims, and going from match to match.

#include "logmodel/LineSearch.h"
#include "tests/support/ByteText.h"

#include <QTest>

#include <string>

using logmodel::LineMatch;
using logmodel::LineSearch;
using logmodel::LogLines;

namespace {

// "line:column" of each match, in order, by line index rather than id.
QByteArray Where(const LineSearch& search, const LogLines& lines)
{
    QByteArray where;
    for (const LineMatch& match : search.Matches())
        where += QByteArray::number(match.lineId - lines.FirstLineId()) + ':' +
                 QByteArray::number(match.column) + ' ';
    return where.trimmed();
}

} // namespace

class LineSearchTest : public QObject {
    Q_OBJECT

private slots:
    void findsEveryOccurrence_data();
    void findsEveryOccurrence();
    void matchesMoveWithTheirLines();
    void aMatchTrimmedAwayIsGone();
    void trimsFromTheBottomFindWhatAWholeSearchFinds();
    void goesFromMatchToMatchAndRoundTheEnd_data();
    void goesFromMatchToMatchAndRoundTheEnd();
};

void LineSearchTest::findsEveryOccurrence_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QByteArray>("where");

    QTest::newRow("case ignored unless asked")
        << QByteArray("Kivo kivo KIVO") << QByteArray("kivo") << false << QByteArray("0:0 0:5 0:10");
    QTest::newRow("case asked") << QByteArray("Kivo kivo KIVO") << QByteArray("kivo") << true
                                << QByteArray("0:5");
    QTest::newRow("Windows-1252 letters fold")
        << QByteArray("\xC9t\xE9 \x8A\x9A \x9F") << QByteArray("\xE9T\xC9") << false << QByteArray("0:0");
    QTest::newRow("Š š Ÿ ÿ") << QByteArray("\x8A\x9A\x9F\xFF") << QByteArray("\x9A") << false
                             << QByteArray("0:0 0:1");
    QTest::newRow("no overlaps, left to right")
        << QByteArray("aaaa") << QByteArray("aa") << false << QByteArray("0:0 0:2");
    QTest::newRow("across lines, not across breaks")
        << QByteArray("ab\r\ncd\nab") << QByteArray("ab") << false << QByteArray("0:0 2:0");
    QTest::newRow("a break is no character")
        << QByteArray("b\nc") << QByteArray("bc") << false << QByteArray();
    QTest::newRow("NUL and control bytes are searched as they are")
        << QByteArray("x\0y\tz", 5) << QByteArray("\0y\t", 3) << false << QByteArray("0:1");
    QTest::newRow("empty pattern finds nothing")
        << QByteArray("abc") << QByteArray() << false << QByteArray();
}

void LineSearchTest::findsEveryOccurrence()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matchCase);
    QFETCH(QByteArray, where);
    const LogLines lines(AsView(text));
    LineSearch search;
    search.SetPattern(AsView(pattern), matchCase);
    search.Update(lines);
    QCOMPARE(Where(search, lines), where);
}

void LineSearchTest::matchesMoveWithTheirLines()
{
    LogLines lines("x\r\n");
    LineSearch search;
    search.SetPattern("x", false);
    search.Update(lines);
    QCOMPARE(Where(search, lines), QByteArray("0:0"));

    // Appended below, inserted above: each search finds only what is new and keeps what it had.
    lines.Append("ax x");
    lines.InsertAtTop("xx\r\n\r\n");
    search.Update(lines);
    QCOMPARE(Where(search, lines), QByteArray("0:0 0:1 2:0 3:1 3:3"));

    // An append into the empty last line is found there.
    lines.Append("no match");
    lines.Append("last x");
    search.Update(lines);
    QCOMPARE(Where(search, lines), QByteArray("0:0 0:1 2:0 3:1 3:3 5:5"));

    // An edit makes the next update search everything again.
    lines.Replace({2, 0}, {2, 1}, "y");
    search.Update(lines);
    QCOMPARE(Where(search, lines), QByteArray("0:0 0:1 3:1 3:3 5:5"));
}

void LineSearchTest::aMatchTrimmedAwayIsGone()
{
    LogLines lines(NumberedLines(LogLines::TrimThreshold));
    LineSearch search;
    search.SetPattern("L1", true); // L1, L10..L19, L100.., L1000..
    search.Update(lines);
    const int before = int(search.Matches().size());
    const LineMatch second = search.Matches()[1];
    QCOMPARE(lines.Line(int(second.lineId - lines.FirstLineId())), std::string("L10"));

    // Two appends past the cap take L0 and L1 off the top.
    lines.Append("new L1 entry");
    lines.Append("another");
    lines.Append("and one more");
    search.Update(lines);
    QCOMPARE(int(search.Matches().size()), before - 1 + 1);
    QCOMPARE(search.Matches().front(), second);
    QCOMPARE(search.IndexOf(second), 0);
    QCOMPARE(lines.Line(int(search.Matches().front().lineId - lines.FirstLineId())), std::string("L10"));
    QCOMPARE(search.Matches().back().column, 4);

    // From the bottom too.
    const LineMatch last = search.Matches().back();
    lines.TrimEntriesFromBottom(5);
    search.Update(lines);
    for (const LineMatch& match : search.Matches())
        QVERIFY(match.lineId < lines.FirstLineId() + lines.ShownLines());
    QCOMPARE(search.IndexOf(last), -1);
}

void LineSearchTest::trimsFromTheBottomFindWhatAWholeSearchFinds()
{
    // The history's way: newest on top, the oldest trimmed from the bottom, its empty last line moved up.
    LogLines lines;
    LineSearch kept;
    kept.SetPattern("x", false);
    for (int i = 0; i < 6; ++i) {
        lines.InsertAtTop("x" + std::to_string(i) + "\r\n\r\n", i + 1);
        lines.TrimEntriesFromBottom(5);
        if (i == 3)
            lines.Append("x typed below"); // in the same frame as a trim
        kept.Update(lines);
        LineSearch whole;
        whole.SetPattern("x", false);
        whole.Update(lines);
        QCOMPARE(Where(kept, lines), Where(whole, lines));
    }
}

void LineSearchTest::goesFromMatchToMatchAndRoundTheEnd_data()
{
    QTest::addColumn<QPoint>("caret"); // x column, y line
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("match");

    // Matches at 0:1, 1:0, 1:3.
    QTest::newRow("at a match's start finds that one") << QPoint(1, 0) << false << 0;
    QTest::newRow("after it, the next") << QPoint(2, 0) << false << 1;
    QTest::newRow("past the last goes round") << QPoint(4, 1) << false << 0;
    QTest::newRow("backwards, the one before") << QPoint(3, 1) << true << 1;
    QTest::newRow("backwards before the first goes round") << QPoint(0, 0) << true << 2;
}

void LineSearchTest::goesFromMatchToMatchAndRoundTheEnd()
{
    QFETCH(QPoint, caret);
    QFETCH(bool, backwards);
    QFETCH(int, match);
    const LogLines lines("axb\nx  x");
    LineSearch search;
    search.SetPattern("x", false);
    search.Update(lines);
    QCOMPARE(search.Next(lines, {caret.y(), caret.x()}, backwards), match);
}

QTEST_APPLESS_MAIN(LineSearchTest)
#include "tst_linesearch.moc"
