// The console's grid: how lines wrap into rows, which row holds the caret, how far the view may scroll,
// where a pixel or a column falls in a row, and where each caret motion leads.

#include "logmodel/ConsoleGrid.h"
#include "logmodel/LogLines.h"
#include "tests/support/ByteText.h"
#include "tests/support/PositionText.h"

#include <QTest>

#include <climits>
#include <functional>
#include <map>

using logmodel::ConsoleGrid;
using logmodel::GridRow;
using logmodel::LogPosition;
using namespace Qt::StringLiterals;

namespace {

constexpr int NoWrap = ConsoleGrid::NoWrap;

QByteArrayList RowTexts(const logmodel::LogLines& lines, const std::vector<GridRow>& rows)
{
    QByteArrayList texts;
    for (const GridRow& row : rows)
        texts << AsBytes(
            lines.Line(row.line).substr(std::size_t(row.start), std::size_t(row.end - row.start)));
    return texts;
}

} // namespace

class TestConsoleGrid : public QObject {
    Q_OBJECT

private slots:
    void wrapsALineIntoRows_data();
    void wrapsALineIntoRows();
    void rowsFromALineAreWholeLines();
    void findsTheRowHoldingAPosition_data();
    void findsTheRowHoldingAPosition();
    void findsTheHighestFirstLineThatStillFits_data();
    void findsTheHighestFirstLineThatStillFits();
    void countsTheRowsFromAFirstLineToAPosition_data();
    void countsTheRowsFromAFirstLineToAPosition();
    void countsColumnsWithTabs_data();
    void countsColumnsWithTabs();
    void putsAPixelBeforeOrAfterACharacter_data();
    void putsAPixelBeforeOrAfterACharacter();
    void movesTheCaret_data();
    void movesTheCaret();
    void movesByRowsKeepingTheColumn_data();
    void movesByRowsKeepingTheColumn();
    void findsTheWordAroundAPosition_data();
    void findsTheWordAroundAPosition();
};

void TestConsoleGrid::wrapsALineIntoRows_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArrayList>("rows");

    QTest::newRow("no wrap keeps a long line whole")
        << "aaaa bbbb cccc dddd"_ba << NoWrap << QByteArrayList{"aaaa bbbb cccc dddd"};
    QTest::newRow("empty line is one empty row") << ""_ba << 4 << QByteArrayList{""};
    QTest::newRow("exactly the width fits") << "abcd"_ba << 4 << QByteArrayList{"abcd"};
    QTest::newRow("breaks after the last blank that fits")
        << "aaa bbb ccc"_ba << 8 << QByteArrayList{"aaa bbb ", "ccc"};
    QTest::newRow("a blank past the width starts the next row")
        << "abcd efg"_ba << 4 << QByteArrayList{"abcd", " efg"};
    QTest::newRow("trailing blanks wrap too") << "abc   "_ba << 4 << QByteArrayList{"abc ", "  "};
    QTest::newRow("a word wider than the width breaks mid-word")
        << "aaaaaaaaaa"_ba << 4 << QByteArrayList{"aaaa", "aaaa", "aa"};
    QTest::newRow("a long word after a short one starts a row of its own")
        << "ab cdefghij"_ba << 4 << QByteArrayList{"ab ", "cdef", "ghij"};
    QTest::newRow("a tab is a blank and runs to the next stop")
        << "ab\tcd"_ba << 9 << QByteArrayList{"ab\t", "cd"};
    QTest::newRow("a tab within the width keeps the row whole")
        << "ab\tcd"_ba << 10 << QByteArrayList{"ab\tcd"};
    QTest::newRow("tab stops count from each row's start")
        << "abcdef g\tx"_ba << 9 << QByteArrayList{"abcdef ", "g\tx"};
    QTest::newRow("a tab wider than the width still takes a row")
        << "\tx"_ba << 4 << QByteArrayList{"\t", "x"};
    QTest::newRow("one column: one character per row")
        << "ab c"_ba << 1 << QByteArrayList{"a", "b", " ", "c"};
}

void TestConsoleGrid::wrapsALineIntoRows()
{
    QFETCH(QByteArray, line);
    QFETCH(int, width);
    QFETCH(QByteArrayList, rows);
    const logmodel::LogLines lines(AsView(line));
    const std::vector<GridRow> got = ConsoleGrid(lines, width).RowsOf(0);
    QCOMPARE(RowTexts(lines, got), rows);
    // Rows follow each other with nothing left out.
    int start = 0;
    for (const GridRow& row : got) {
        QCOMPARE(row.line, 0);
        QCOMPARE(row.start, start);
        start = row.end;
    }
    QCOMPARE(start, line.size());
}

void TestConsoleGrid::rowsFromALineAreWholeLines()
{
    const logmodel::LogLines lines("aaa bbb ccc\nx\nddd eee fff\n");
    const ConsoleGrid grid(lines, 4);
    QCOMPARE(RowTexts(lines, grid.RowsFrom(0, 2)), (QByteArrayList{"aaa ", "bbb ", "ccc"}));
    QCOMPARE(RowTexts(lines, grid.RowsFrom(1, 2)), (QByteArrayList{"x", "ddd ", "eee ", "fff"}));
    QCOMPARE(RowTexts(lines, grid.RowsFrom(2, 100)), (QByteArrayList{"ddd ", "eee ", "fff", ""}));
    QVERIFY(grid.RowsFrom(4, 10).empty());
}

void TestConsoleGrid::findsTheRowHoldingAPosition_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<LogPosition>("position");
    QTest::addColumn<int>("row");

    // Rows at width 8: "aaa bbb " "ccc" | "" | "xy".
    const QByteArray text = "aaa bbb ccc\n\nxy"_ba;
    QTest::newRow("start of a line") << text << 8 << 0 << At(0, 0) << 0;
    QTest::newRow("before the wrap") << text << 8 << 0 << At(0, 7) << 0;
    QTest::newRow("at a wrap: start of the next row") << text << 8 << 0 << At(0, 8) << 1;
    QTest::newRow("end of a wrapped line: its last row") << text << 8 << 0 << At(0, 11) << 1;
    QTest::newRow("empty line") << text << 8 << 0 << At(1, 0) << 2;
    QTest::newRow("end of the text") << text << 8 << 0 << At(2, 2) << 3;
    QTest::newRow("rows from a later line") << text << 8 << 1 << At(2, 1) << 1;
    QTest::newRow("a line above the rows") << text << 8 << 1 << At(0, 3) << -1;
    QTest::newRow("unwrapped: the line's end") << text << NoWrap << 0 << At(0, 11) << 0;
    // Rows at width 4: "aaaa" "aaaa" "aa".
    QTest::newRow("at a mid-word wrap") << "aaaaaaaaaa"_ba << 4 << 0 << At(0, 4) << 1;
    QTest::newRow("end after a mid-word wrap") << "aaaaaaaaaa"_ba << 4 << 0 << At(0, 10) << 2;
}

void TestConsoleGrid::findsTheRowHoldingAPosition()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(int, firstLine);
    QFETCH(LogPosition, position);
    QFETCH(int, row);
    const logmodel::LogLines lines(AsView(text));
    QCOMPARE(ConsoleGrid::RowHolding(ConsoleGrid(lines, width).RowsFrom(firstLine, 100), position), row);
}

void TestConsoleGrid::findsTheHighestFirstLineThatStillFits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("fitting");
    QTest::addColumn<int>("first");

    // Lines of 1, 2, 1 and 1 rows at width 5, then the empty last line.
    QTest::newRow("scroll range: the last lines that fill the view") << 5 << 5 << 0 << 3 << 2;
    QTest::newRow("a wrapped line comes in only whole") << 5 << 5 << 0 << 4 << 2;
    QTest::newRow("room for the wrapped line") << 5 << 5 << 0 << 5 << 1;
    QTest::newRow("everything fits") << 5 << 5 << 0 << 50 << 0;
    QTest::newRow("the caret's row alone fills the view") << 5 << 3 << 1 << 1 << 3;
    QTest::newRow("rows already taken count") << 5 << 3 << 2 << 3 << 2;
    QTest::newRow("the first line stays first") << 5 << 0 << 1 << 1 << 0;
    QTest::newRow("unwrapped: one row a line") << NoWrap << 5 << 0 << 4 << 1;
}

void TestConsoleGrid::findsTheHighestFirstLineThatStillFits()
{
    QFETCH(int, width);
    QFETCH(int, line);
    QFETCH(int, rows);
    QFETCH(int, fitting);
    QFETCH(int, first);
    const logmodel::LogLines lines("a\nbbbb bbbb\nc\nd\n");
    QCOMPARE(ConsoleGrid(lines, width).FirstLineFitting(line, rows, fitting), first);
}

void TestConsoleGrid::countsTheRowsFromAFirstLineToAPosition_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("first");
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("rows");

    // Lines of 1, 2, 1 and 1 rows at width 5 ("bbbb " and "bbbb"), then the empty last line.
    constexpr int all = INT_MAX;
    QTest::newRow("down over a wrapped line") << 5 << 0 << At(3, 0) << all << 4;
    QTest::newRow("to a wrapped line's second row") << 5 << 0 << At(1, 6) << all << 2;
    QTest::newRow("a wrap's place is on the next row") << 5 << 1 << At(1, 5) << all << 1;
    QTest::newRow("on the first line") << 5 << 1 << At(1, 2) << all << 0;
    QTest::newRow("above: negative") << 5 << 3 << At(1, 0) << all << -3;
    QTest::newRow("above, on a second row") << 5 << 3 << At(1, 7) << all << -2;
    QTest::newRow("the start of the line past the last") << 5 << 0 << At(5, 0) << all << 6;
    QTest::newRow("counting stops once the limit is reached") << 5 << 0 << At(4, 0) << 2 << 3;
    QTest::newRow("upwards too") << 5 << 4 << At(0, 0) << 1 << -1;
    QTest::newRow("unwrapped: a row a line") << NoWrap << 1 << At(4, 0) << all << 3;
    QTest::newRow("unwrapped, above") << NoWrap << 4 << At(1, 3) << all << -3;
}

void TestConsoleGrid::countsTheRowsFromAFirstLineToAPosition()
{
    QFETCH(int, width);
    QFETCH(int, first);
    QFETCH(LogPosition, at);
    QFETCH(int, limit);
    QFETCH(int, rows);
    const logmodel::LogLines lines("a\nbbbb bbbb\nc\nd\n");
    QCOMPARE(ConsoleGrid(lines, width).RowsBetween(first, at, limit), rows);
}

void TestConsoleGrid::countsColumnsWithTabs_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("column");

    QTest::newRow("row start") << "a\tbc"_ba << NoWrap << 0 << 0 << 0;
    QTest::newRow("before a tab") << "a\tbc"_ba << NoWrap << 0 << 1 << 1;
    QTest::newRow("after a tab: its stop") << "a\tbc"_ba << NoWrap << 0 << 2 << 8;
    QTest::newRow("line end") << "a\tbc"_ba << NoWrap << 0 << 4 << 10;
    QTest::newRow("two tabs") << "\t\tx"_ba << NoWrap << 0 << 2 << 16;
    // "ab\t" "cd": the second row counts from its own start.
    QTest::newRow("wrapped row: its start is column 0") << "ab\tcd"_ba << 9 << 1 << 3 << 0;
    QTest::newRow("wrapped row: after its first character") << "ab\tcd"_ba << 9 << 1 << 4 << 1;
    QTest::newRow("an index before the row is its start") << "ab\tcd"_ba << 9 << 1 << 1 << 0;
}

void TestConsoleGrid::countsColumnsWithTabs()
{
    QFETCH(QByteArray, line);
    QFETCH(int, width);
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(int, column);
    const logmodel::LogLines lines(AsView(line));
    const ConsoleGrid grid(lines, width);
    const GridRow shown = grid.RowsOf(0).at(std::size_t(row));
    QCOMPARE(grid.ColumnOf(shown, index), column);
    // And back: a column where a character starts gives that character.
    QCOMPARE(grid.IndexAtColumn(shown, column), std::max(index, shown.start));
}

void TestConsoleGrid::putsAPixelBeforeOrAfterACharacter_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("index");

    // Cells of 10: 'a' spans 0..9, the tab 10..79, 'b' 80..89, 'c' 90..99.
    const QByteArray line = "a\tbc"_ba;
    QTest::newRow("left of the row") << line << NoWrap << 0 << -20 << 10 << 0;
    QTest::newRow("first half of a character: before it") << line << NoWrap << 0 << 4 << 10 << 0;
    QTest::newRow("its middle: after it") << line << NoWrap << 0 << 5 << 10 << 1;
    QTest::newRow("first half of a tab") << line << NoWrap << 0 << 44 << 10 << 1;
    QTest::newRow("second half of a tab") << line << NoWrap << 0 << 45 << 10 << 2;
    QTest::newRow("last character") << line << NoWrap << 0 << 95 << 10 << 4;
    QTest::newRow("past the line's end") << line << NoWrap << 0 << 500 << 10 << 4;
    QTest::newRow("odd cells: the middle pixel is after") << line << NoWrap << 0 << 3 << 7 << 1;
    QTest::newRow("odd cells: the pixel before it") << line << NoWrap << 0 << 2 << 7 << 0;
    // "aaaa " "bbbb": the end of the first row is the start of the second.
    QTest::newRow("past a wrapped row stays on it") << "aaaa bbbb"_ba << 5 << 0 << 500 << 10 << 4;
    QTest::newRow("wrapped row: counts from its own start") << "aaaa bbbb"_ba << 5 << 1 << 15 << 10 << 7;
    QTest::newRow("past the last row: the line's end") << "aaaa bbbb"_ba << 5 << 1 << 500 << 10 << 9;
    QTest::newRow("empty line") << ""_ba << NoWrap << 0 << 30 << 10 << 0;
}

void TestConsoleGrid::putsAPixelBeforeOrAfterACharacter()
{
    QFETCH(QByteArray, line);
    QFETCH(int, width);
    QFETCH(int, row);
    QFETCH(int, x);
    QFETCH(int, cellWidth);
    QFETCH(int, index);
    const logmodel::LogLines lines(AsView(line));
    const ConsoleGrid grid(lines, width);
    QCOMPARE(grid.IndexAtX(grid.RowsOf(0).at(std::size_t(row)), x, cellWidth), index);
}

void TestConsoleGrid::movesTheCaret_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("motion");
    QTest::addColumn<LogPosition>("from");
    QTest::addColumn<LogPosition>("to");

    const QByteArray two = "ab\ncd"_ba;
    QTest::newRow("next character") << two << "next" << At(0, 1) << At(0, 2);
    QTest::newRow("next: across a line end") << two << "next" << At(0, 2) << At(1, 0);
    QTest::newRow("next: stays at the end of the text") << two << "next" << At(1, 2) << At(1, 2);
    QTest::newRow("previous character") << two << "previous" << At(1, 2) << At(1, 1);
    QTest::newRow("previous: across a line start") << two << "previous" << At(1, 0) << At(0, 2);
    QTest::newRow("previous: stays at the start") << two << "previous" << At(0, 0) << At(0, 0);

    const QByteArray words = "ab  cd\tef  \ngh"_ba;
    QTest::newRow("word end: from a word's start") << words << "wordEnd" << At(0, 0) << At(0, 2);
    QTest::newRow("word end: from inside a word") << words << "wordEnd" << At(0, 1) << At(0, 2);
    QTest::newRow("word end: over blanks to the next word's end")
        << words << "wordEnd" << At(0, 2) << At(0, 6);
    QTest::newRow("word end: a tab is a blank") << words << "wordEnd" << At(0, 6) << At(0, 9);
    QTest::newRow("word end: trailing blanks end at the line's end")
        << words << "wordEnd" << At(0, 9) << At(0, 11);
    QTest::newRow("word end: a line's end goes to the next line")
        << words << "wordEnd" << At(0, 11) << At(1, 0);
    QTest::newRow("word end: stays at the end of the text") << words << "wordEnd" << At(1, 2) << At(1, 2);
    QTest::newRow("word start: from a word's end") << words << "wordStart" << At(0, 6) << At(0, 4);
    QTest::newRow("word start: from inside a word") << words << "wordStart" << At(0, 5) << At(0, 4);
    QTest::newRow("word start: over blanks to the previous word's start")
        << words << "wordStart" << At(0, 4) << At(0, 0);
    QTest::newRow("word start: over trailing blanks") << words << "wordStart" << At(0, 11) << At(0, 7);
    QTest::newRow("word start: a line's start goes to the previous line")
        << words << "wordStart" << At(1, 0) << At(0, 11);
    QTest::newRow("word start: stays at the start") << words << "wordStart" << At(0, 0) << At(0, 0);

    QTest::newRow("line start") << two << "lineStart" << At(1, 1) << At(1, 0);
    QTest::newRow("line end") << two << "lineEnd" << At(0, 0) << At(0, 2);
    QTest::newRow("document start") << two << "documentStart" << At(1, 1) << At(0, 0);
    QTest::newRow("document end") << two << "documentEnd" << At(0, 1) << At(1, 2);
    QTest::newRow("a position past the text is its end") << two << "next" << At(9, 9) << At(1, 2);
    QTest::newRow("a column past the line is its end") << two << "previous" << At(0, 9) << At(0, 1);
}

void TestConsoleGrid::movesTheCaret()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, motion);
    QFETCH(LogPosition, from);
    QFETCH(LogPosition, to);
    const logmodel::LogLines lines(AsView(text));
    const ConsoleGrid grid(lines);
    const std::map<QString, std::function<LogPosition()>> motions{
        {"next", [&] { return grid.NextCharacter(from); }},
        {"previous", [&] { return grid.PreviousCharacter(from); }},
        {"wordEnd", [&] { return grid.WordEnd(from); }},
        {"wordStart", [&] { return grid.WordStart(from); }},
        {"lineStart", [&] { return grid.LineStart(from); }},
        {"lineEnd", [&] { return grid.LineEnd(from); }},
        {"documentStart", [&] { return grid.DocumentStart(); }},
        {"documentEnd", [&] { return grid.DocumentEnd(); }},
    };
    QCOMPARE(motions.at(motion)(), to);
}

void TestConsoleGrid::movesByRowsKeepingTheColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<LogPosition>("from");
    QTest::addColumn<int>("rows");
    QTest::addColumn<LogPosition>("to");

    // At width 5: "aaaa " "bbbb " "cc" | "x" | "yyyyy" "yyy".
    const QByteArray text = "aaaa bbbb cc\nx\nyyyyyyyy"_ba;
    QTest::newRow("down into the next row of the line") << text << 5 << At(0, 2) << 1 << At(0, 7);
    QTest::newRow("down into a shorter row: its end") << text << 5 << At(0, 3) << 2 << At(0, 12);
    QTest::newRow("down past the line's rows") << text << 5 << At(0, 3) << 3 << At(1, 1);
    QTest::newRow("from a wrap: the next row's start") << text << 5 << At(0, 5) << 1 << At(0, 10);
    QTest::newRow("up from a wrap") << text << 5 << At(0, 5) << -1 << At(0, 0);
    QTest::newRow("down into a line broken mid-word") << text << 5 << At(1, 1) << 2 << At(2, 6);
    QTest::newRow("up across a short line to a wrapped one") << text << 5 << At(2, 8) << -3 << At(0, 12);
    QTest::newRow("up at the first row stays") << text << 5 << At(0, 3) << -1 << At(0, 3);
    QTest::newRow("a page down stops at the last row") << text << 5 << At(0, 1) << 100 << At(2, 6);
    QTest::newRow("a page up stops at the first row") << text << 5 << At(2, 7) << -100 << At(0, 2);
    // At width 4: "ab " "cd" | "wxyz". Column 4 is past "ab ", whose end is the next row's start.
    QTest::newRow("the end of a wrapped row stays on it")
        << "ab cd\nwxyz"_ba << 4 << At(1, 4) << -2 << At(0, 2);

    // Columns, not characters: "\tx" puts 'x' at column 8.
    const QByteArray tabs = "\tx\nabcdefghij"_ba;
    QTest::newRow("down from after a tab") << tabs << NoWrap << At(0, 1) << 1 << At(1, 8);
    QTest::newRow("up to the second half of a tab: after it") << tabs << NoWrap << At(1, 4) << -1 << At(0, 1);
    QTest::newRow("up to the first half of a tab: before it") << tabs << NoWrap << At(1, 3) << -1 << At(0, 0);
    QTest::newRow("up into a shorter line: its end") << tabs << NoWrap << At(1, 10) << -1 << At(0, 2);
}

void TestConsoleGrid::movesByRowsKeepingTheColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(LogPosition, from);
    QFETCH(int, rows);
    QFETCH(LogPosition, to);
    const logmodel::LogLines lines(AsView(text));
    QCOMPARE(ConsoleGrid(lines, width).RowsAway(from, rows), to);
}

void TestConsoleGrid::findsTheWordAroundAPosition_data()
{
    QTest::addColumn<LogPosition>("at");
    QTest::addColumn<LogPosition>("start");
    QTest::addColumn<LogPosition>("end");

    // "ab  cd\tef" on the second line.
    QTest::newRow("inside a word") << At(1, 1) << At(1, 0) << At(1, 2);
    QTest::newRow("at a word's end") << At(1, 2) << At(1, 0) << At(1, 2);
    QTest::newRow("between two blanks: nothing") << At(1, 3) << At(1, 3) << At(1, 3);
    QTest::newRow("at a word's start") << At(1, 4) << At(1, 4) << At(1, 6);
    QTest::newRow("a tab ends a word") << At(1, 8) << At(1, 7) << At(1, 9);
    QTest::newRow("empty line") << At(0, 0) << At(0, 0) << At(0, 0);
}

void TestConsoleGrid::findsTheWordAroundAPosition()
{
    QFETCH(LogPosition, at);
    QFETCH(LogPosition, start);
    QFETCH(LogPosition, end);
    const logmodel::LogLines lines("\nab  cd\tef");
    const logmodel::LogRange word = ConsoleGrid(lines).WordAround(at);
    QCOMPARE(word.start, start);
    QCOMPARE(word.end, end);
}

QTEST_APPLESS_MAIN(TestConsoleGrid)
#include "tst_consolegrid.moc"
