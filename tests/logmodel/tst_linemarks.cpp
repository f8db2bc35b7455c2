// Marks on a log's lines through every kind of change: they move with their lines, go with the lines
// trimmed away (never passing to the empty last line that takes a trimmed line's id), and follow the
// operator's edits, which take a marked stretch they touch. Marks laid on an entry of several lines: its
// lines whole, and stretches of its text as shown, on each line they take.

#include "logmodel/LineMarks.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

using logmodel::LineMarks;
using logmodel::LogChange;
using logmodel::LogLines;

namespace {

using Change = std::function<std::optional<LogChange>(LogLines&, std::vector<std::string>&)>;

// The marks by line index: "line:*" for a whole line, "line:column+length" for a stretch.
QStringList Shown(const LineMarks& marks, const LogLines& lines)
{
    QStringList shown;
    for (const logmodel::LineMark& mark : marks.Marks()) {
        const auto line = mark.lineId - lines.FirstLineId();
        shown.append(mark.wholeLine ? QStringLiteral("%1:*").arg(line)
                                    : QStringLiteral("%1:%2+%3").arg(line).arg(mark.column).arg(mark.length));
    }
    return shown;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestLineMarks : public QObject {
    Q_OBJECT

private slots:
    void follow_data();
    void follow();
    void marksAnEntryByOffsetsIntoItsText_data();
    void marksAnEntryByOffsetsIntoItsText();
};

void TestLineMarks::follow_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected");

    // The text: "zero", "one gold", "two", "" with line 1 marked whole and "gold" on it.
    QTest::newRow("inserted at the top") << Change([](LogLines& lines, std::vector<std::string>&) {
        return std::optional(logmodel::InsertEntryAtTop(lines, "new\r\n\r\n", 5));
    }) << QStringList{"3:*", "3:4+4"};
    QTest::newRow("appended, nothing trimmed")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::AppendEntry(lines, "four", 5, removed));
           })
        << QStringList{"1:*", "1:4+4"};
    QTest::newRow("trimmed at the bottom, the marked line with it")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return logmodel::TrimEntriesFromBottom(lines, 1, removed);
           })
        << QStringList{};
    QTest::newRow("a line typed above") << Change([](LogLines& lines, std::vector<std::string>& removed) {
        return std::optional(logmodel::EditText(lines, {0, 0}, {0, 0}, "typed\r\n", removed));
    }) << QStringList{"2:*", "2:4+4"};
    QTest::newRow("text typed before the match")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {1, 0}, {1, 0}, ">> ", removed));
           })
        << QStringList{"1:*", "1:7+4"};
    QTest::newRow("a letter of the match replaced")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {1, 5}, {1, 6}, "O", removed));
           })
        << QStringList{"1:*"};
    QTest::newRow("text typed inside the match")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {1, 6}, {1, 6}, "x", removed));
           })
        << QStringList{"1:*"};
    QTest::newRow("text typed right after the match")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {1, 8}, {1, 8}, "!", removed));
           })
        << QStringList{"1:*", "1:4+4"};
    QTest::newRow("the marked line joined to the one above")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {0, 4}, {1, 0}, "", removed));
           })
        << QStringList{"0:8+4"};
    QTest::newRow("the line below joined to the marked one")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::EditText(lines, {1, 8}, {2, 0}, " ", removed));
           })
        << QStringList{"1:*", "1:4+4"};
    QTest::newRow("the whole text replaced")
        << Change([](LogLines& lines, std::vector<std::string>& removed) {
               return std::optional(logmodel::ResetText(lines, "one gold", removed));
           })
        << QStringList{};
}

void TestLineMarks::follow()
{
    QFETCH(Change, change);
    QFETCH(QStringList, expected);

    LogLines lines;
    std::vector<std::string> removed;
    logmodel::InsertEntryAtTop(lines, "two\r\n", 1);
    logmodel::InsertEntryAtTop(lines, "one gold\r\n", 2);
    logmodel::InsertEntryAtTop(lines, "zero\r\n", 3);
    LineMarks marks;
    marks.MarkLine(lines, 1);
    marks.MarkStretch(lines, 1, 4, 4);
    QCOMPARE(Shown(marks, lines), (QStringList{"1:*", "1:4+4"}));

    if (const std::optional<LogChange> told = change(lines, removed))
        marks.Follow(*told, lines);
    QCOMPARE(Shown(marks, lines), expected);
    for (const logmodel::LineMark& mark : marks.Marks()) {
        const std::string& line = lines.Line(int(mark.lineId - lines.FirstLineId()));
        QVERIFY(mark.wholeLine ? !line.empty() : line.substr(std::size_t(mark.column), 4) == "gold");
    }
}

void TestLineMarks::marksAnEntryByOffsetsIntoItsText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("expected");

    // The entry of lines 1 to 4, "gold", "", "oil", "", is "gold\n\noil\n\n" as shown. Its lines are
    // marked whole, but for the empty one that ends it.
    QTest::newRow("in its first line") << 0 << 4 << QStringList{"1:*", "1:0+4", "2:*", "3:*"};
    QTest::newRow("in a later line") << 6 << 3 << QStringList{"1:*", "2:*", "3:*", "3:0+3"};
    QTest::newRow("over the breaks, on each line it takes")
        << 2 << 6 << QStringList{"1:*", "1:2+2", "2:*", "3:*", "3:0+2"};
    QTest::newRow("only breaks") << 4 << 2 << QStringList{"1:*", "2:*", "3:*"};
    QTest::newRow("past the entry's end") << 9 << 5 << QStringList{"1:*", "2:*", "3:*"};
}

void TestLineMarks::marksAnEntryByOffsetsIntoItsText()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QStringList, expected);

    const LogLines lines("above\r\ngold\r\n\r\noil\r\n\r\nbelow");
    QCOMPARE(logmodel::EntryAsShown("gold\r\n\r\noil\r\n\r\nbelow", 4), std::string("gold\n\noil\n\n"));
    LineMarks marks;
    marks.MarkLines(lines, 1, 4);
    marks.MarkText(lines, 1, 4, {start, length});
    QCOMPARE(Shown(marks, lines), expected);
}

QTEST_GUILESS_MAIN(TestLineMarks)
#include "tst_linemarks.moc"
