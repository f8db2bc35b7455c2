// Marks on a log's lines through every kind of change: they move with their lines, go with the lines
// trimmed away (never passing to the empty last line that takes a trimmed line's id), and follow the
// operator's edits, which take a marked stretch they touch.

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

QTEST_GUILESS_MAIN(TestLineMarks)
#include "tst_linemarks.moc"
