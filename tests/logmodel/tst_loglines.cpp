// The traffic log's rules on its lines: what counts as a line, where an append goes, how the log is
// trimmed, how edits replace ranges, and the widest line.

#include "logmodel/LogLines.h"
#include "tests/support/ByteText.h"

#include <QPoint>
#include <QTest>

#include <algorithm>
#include <string>

using namespace std::string_literals;

namespace {

} // namespace

class TestLogLines : public QObject {
    Q_OBJECT

private slots:
    void countsLinesLikeTheView_data();
    void countsLinesLikeTheView();
    void appendStartsAnEntryOnALineOfItsOwn_data();
    void appendStartsAnEntryOnALineOfItsOwn();
    void settlesAt10001LinesWithOneLineEntries();
    void multiLineEntriesCannotGrowTheLogWithoutBound();
    void editsReplaceRangesAcrossLines_data();
    void editsReplaceRangesAcrossLines();
    void knowsItsWidestLine();
    void linesKeepTheirIdsAndTimesThroughTrims();
    void insertionAtTheTopKeepsWhatWasThere_data();
    void insertionAtTheTopKeepsWhatWasThere();
    void bottomTrimTakesWholeEntries_data();
    void bottomTrimTakesWholeEntries();
};

void TestLogLines::countsLinesLikeTheView_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one line without break") << QByteArray("a") << 1;
    QTest::newRow("empty last line not counted") << QByteArray("a\r\n") << 1;
    QTest::newRow("only a break") << QByteArray("\n") << 1;
    QTest::newRow("empty lines in between count") << QByteArray("a\n\nb\n") << 3;
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << 2;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << 2;
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << 3;
    QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << 4;
    QTest::newRow("CR, then CR LF") << QByteArray("a\r\r\nb") << 3;
    QTest::newRow("CR LF, then LF") << QByteArray("a\r\n\nb") << 3;
    QTest::newRow("a break first") << QByteArray("\r\nb") << 2;
    QTest::newRow("only a CR") << QByteArray("\r") << 1;
}

void TestLogLines::countsLinesLikeTheView()
{
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    QCOMPARE(logmodel::LogLines(AsView(text)).LineCount(), lines);
}

void TestLogLines::appendStartsAnEntryOnALineOfItsOwn_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty log") << QByteArray() << QByteArray("x") << QByteArray("x\n");
    QTest::newRow("after a line break")
        << QByteArray("RichEdit1\r\n") << QByteArray("x") << QByteArray("RichEdit1\nx\n");
    QTest::newRow("empty entry adds an empty line")
        << QByteArray("a\n") << QByteArray() << QByteArray("a\n\n");
    QTest::newRow("after typed text")
        << QByteArray("a\ntyped") << QByteArray("x") << QByteArray("a\ntyped\nx");
    QTest::newRow("empty entry ends the typed line")
        << QByteArray("typed") << QByteArray() << QByteArray("typed\n");
    QTest::newRow("entry with its own breaks")
        << QByteArray("a\n") << QByteArray("b\r\nc\rd") << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("entry ending in CR") << QByteArray("a\n") << QByteArray("b\r") << QByteArray("a\nb\n\n");
    QTest::newRow("NUL does not cut the entry")
        << QByteArray("") << QByteArray("a\0b", 3) << QByteArray("a\0b\n", 4);
}

void TestLogLines::appendStartsAnEntryOnALineOfItsOwn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, after);
    logmodel::LogLines log(AsView(before));
    QCOMPARE(log.Append(AsView(entry)), 0);
    QCOMPARE(AsBytes(log.Text("\n")), after);
}

void TestLogLines::settlesAt10001LinesWithOneLineEntries()
{
    logmodel::LogLines log(NumberedLines(10000));
    QCOMPARE(log.Append("first append"), 0);
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(log.Line(0), "L0"s);

    QCOMPARE(log.Append("second append"), 1);
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(log.Line(0), "L1"s);
    QCOMPARE(log.Line(10000), "second append"s);
}

void TestLogLines::multiLineEntriesCannotGrowTheLogWithoutBound()
{
    logmodel::LogLines log(NumberedLines(10001));
    // Two CR LF pairs: three lines in, the log trimmed to the threshold first.
    QCOMPARE(log.Append("a\r\nb\r\nc"), 1);
    QCOMPARE(log.LineCount(), 10003);
    QCOMPARE(log.Line(0), "L1"s);
    for (int i = 0; i < 50; ++i)
        log.Append("a\r\nb\r\nc");
    QCOMPARE(log.LineCount(), 10003);
}

void TestLogLines::editsReplaceRangesAcrossLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QPoint>("from"); // x = column, y = line
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QPoint>("caret");
    QTest::newRow("type into a line") << QByteArray("abc") << QPoint(1, 0) << QPoint(1, 0) << QByteArray("X")
                                      << QByteArray("aXbc") << QPoint(2, 0);
    QTest::newRow("break a line") << QByteArray("abc") << QPoint(1, 0) << QPoint(1, 0) << QByteArray("\n")
                                  << QByteArray("a\nbc") << QPoint(0, 1);
    QTest::newRow("join two lines") << QByteArray("ab\ncd") << QPoint(2, 0) << QPoint(0, 1) << QByteArray()
                                    << QByteArray("abcd") << QPoint(2, 0);
    QTest::newRow("range given backwards") << QByteArray("ab\ncd\nef") << QPoint(1, 2) << QPoint(1, 0)
                                           << QByteArray("-") << QByteArray("a-f") << QPoint(2, 0);
    QTest::newRow("paste lines") << QByteArray("ab") << QPoint(1, 0) << QPoint(1, 0)
                                 << QByteArray("1\r\n2\r3") << QByteArray("a1\n2\n3b") << QPoint(1, 2);
    QTest::newRow("lines before a shrinking edit stay")
        << QByteArray("0\n1\n2\n3\n4") << QPoint(0, 1) << QPoint(0, 3) << QByteArray("X")
        << QByteArray("0\nX3\n4") << QPoint(1, 1);
    QTest::newRow("lines after a shrinking edit stay")
        << QByteArray("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11") << QPoint(9, 1) << QPoint(9, 8)
        << QByteArray("X\n") << QByteArray("0\n1X\n\n9\n10\n11") << QPoint(0, 2);
    QTest::newRow("positions beyond the text are clamped")
        << QByteArray("ab") << QPoint(9, 9) << QPoint(9, 9) << QByteArray("!") << QByteArray("ab!")
        << QPoint(3, 0);
}

void TestLogLines::editsReplaceRangesAcrossLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, after);
    QFETCH(QPoint, caret);
    logmodel::LogLines log(AsView(before));
    const logmodel::LogPosition end = log.Replace({from.y(), from.x()}, {to.y(), to.x()}, AsView(text));
    QCOMPARE(AsBytes(log.Text("\n")), after);
    QCOMPARE(QPoint(end.column, end.line), caret);
}

void TestLogLines::knowsItsWidestLine()
{
    logmodel::LogLines log("ab\n\tx\n"s);
    QCOMPARE(log.WidestLine(), 9); // a tab runs to column 8
    log.Append(std::string(20, 'w'));
    QCOMPARE(log.WidestLine(), 20);
    log.Replace({2, 0}, {2, 20}, "short");
    QCOMPARE(log.WidestLine(), 9);
    logmodel::LogLines full(NumberedLines(10001));
    full.Append(std::string(30, 'w'));
    full.Append("x");
    QCOMPARE(full.WidestLine(), 30);
}

void TestLogLines::linesKeepTheirIdsAndTimesThroughTrims()
{
    logmodel::LogLines log(NumberedLines(10000));
    const std::int64_t idOfL5 = log.LineId(5);
    log.Append("two\nlines", 42);
    QCOMPARE(log.Time(10000), std::int64_t(42));
    QCOMPARE(log.Time(10001), logmodel::LogLines::NoTime); // the entry's second line
    QCOMPARE(log.Line(10001), std::string("lines"));
    const std::uint64_t edits = log.EditRevision();

    // Over the cap, the top goes and every other line keeps its id.
    log.Append("three", 43);
    QCOMPARE(log.FirstLineId(), std::int64_t(2));
    QCOMPARE(log.Line(int(idOfL5 - log.FirstLineId())), std::string("L5"));
    QCOMPARE(log.Time(log.ShownLines() - 2), std::int64_t(43));
    QCOMPARE(log.EditRevision(), edits);

    // An edit says that ids no longer tell what a line holds.
    log.Replace({0, 0}, {0, 1}, "X");
    QVERIFY(log.EditRevision() > edits);
}

void TestLogLines::insertionAtTheTopKeepsWhatWasThere_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("added");
    QTest::addColumn<bool>("edit");

    QTest::newRow("first bulletin") << QByteArray() << QByteArray("B1\r\n\r\n") << QByteArray("B1\n\n") << 2
                                    << false;
    QTest::newRow("newest on top") << QByteArray("B1\r\n\r\n") << QByteArray("B2\r\n\r\n")
                                   << QByteArray("B2\n\nB1\n\n") << 2 << false;
    QTest::newRow("a bulletin of several lines") << QByteArray("B1\r\n\r\n") << QByteArray("K:\nGoal\r\n\r\n")
                                                 << QByteArray("K:\nGoal\n\nB1\n\n") << 3 << false;
    QTest::newRow("text without a break joins the first line")
        << QByteArray("B1\r\n") << QByteArray("x") << QByteArray("xB1\n") << 0 << true;
}

void TestLogLines::insertionAtTheTopKeepsWhatWasThere()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, after);
    QFETCH(int, added);
    QFETCH(bool, edit);
    logmodel::LogLines log(AsView(before));
    const std::int64_t firstId = log.FirstLineId();
    const std::uint64_t edits = log.EditRevision();
    QCOMPARE(log.InsertAtTop(AsView(entry), 7), added);
    QCOMPARE(AsBytes(log.Text("\n")), after);
    QCOMPARE(log.Time(0), std::int64_t(7));
    QCOMPARE(log.FirstLineId(), firstId - added);
    QCOMPARE(log.EditRevision() > edits, edit);
}

void TestLogLines::bottomTrimTakesWholeEntries_data()
{
    QTest::addColumn<QByteArray>("entries"); // newest first, one a line, "|" for a break within one
    QTest::addColumn<int>("cap");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("within the cap nothing goes") << QByteArray("a\nb") << 10 << QByteArray("a\n\nb\n\n");
    QTest::newRow("the oldest goes whole") << QByteArray("a\nb1|b2|b3") << 5 << QByteArray("a\n\n");
    QTest::newRow("as many as needed, oldest first") << QByteArray("a\nc\nd") << 2 << QByteArray("a\n\n");
    QTest::newRow("the newest stays even when it is longer than the cap")
        << QByteArray("a|a|a|a\nb") << 2 << QByteArray("a\na\na\na\n\n");
}

void TestLogLines::bottomTrimTakesWholeEntries()
{
    QFETCH(QByteArray, entries);
    QFETCH(int, cap);
    QFETCH(QByteArray, after);
    // Inserted oldest first, as the history receives them; each entry ends with an empty line.
    logmodel::LogLines log;
    QList<QByteArray> list = entries.split('\n');
    std::reverse(list.begin(), list.end());
    std::int64_t time = 0;
    for (QByteArray entry : list)
        log.InsertAtTop(AsView(entry.replace('|', "\r\n") + "\r\n\r\n"), ++time);
    log.TrimEntriesFromBottom(cap);
    QCOMPARE(AsBytes(log.Text("\n")), after);
    QVERIFY(log.LineCount() <= cap || log.LineCount() == int(list.back().count('|')) + 2);
}

QTEST_APPLESS_MAIN(TestLogLines)
#include "tst_loglines.moc"
