// The changes to a log's lines as they are told: what went and what came, where a place moves to, and the
// text as it was before a change, read back through the text after it.

#include "logmodel/LogChange.h"
#include "logmodel/LogOffsets.h"
#include "logmodel/TextBeforeChange.h"
#include "tests/support/ByteText.h"
#include "tests/support/PositionText.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

using logmodel::LogChange;
using logmodel::LogLines;
using logmodel::LogPosition;
using namespace Qt::StringLiterals;

namespace {

using Setup = std::function<void(LogLines&)>;
using Change = std::function<LogChange(LogLines&, std::vector<std::string>&)>;

// A history of `count` timed bulletins of two lines each, with an empty line after each, newest first.
Setup Bulletins(int count, std::string_view below = {})
{
    return [count, below](LogLines& lines) {
        lines = LogLines(below);
        for (int i = 0; i < count; ++i)
            logmodel::InsertEntryAtTop(lines, "bulletin " + std::to_string(i) + "\r\nsecond line\r\n\r\n",
                                       i + 1);
    };
}

Setup Text(std::string text)
{
    return [text](LogLines& lines) { lines = LogLines(text); };
}

Change Append(std::string entry)
{
    return [entry](LogLines& lines, std::vector<std::string>& removed) {
        return logmodel::AppendEntry(lines, entry, 7, removed);
    };
}

Change InsertAtTop(std::string entry)
{
    return [entry](LogLines& lines, std::vector<std::string>&) {
        return logmodel::InsertEntryAtTop(lines, entry, 7);
    };
}

Change TrimBottom(int cap)
{
    return [cap](LogLines& lines, std::vector<std::string>& removed) {
        return *logmodel::TrimEntriesFromBottom(lines, cap, removed);
    };
}

Change Edit(LogPosition from, LogPosition to, std::string text)
{
    return [=](LogLines& lines, std::vector<std::string>& removed) {
        return logmodel::EditText(lines, from, to, text, removed);
    };
}

Change Reset(std::string text)
{
    return [text](LogLines& lines, std::vector<std::string>& removed) {
        return logmodel::ResetText(lines, text, removed);
    };
}

// Every position of the first and last few lines.
std::vector<LogPosition> EdgePlaces(const LogLines& lines)
{
    std::vector<LogPosition> places;
    for (int line = 0; line < lines.ShownLines(); ++line) {
        if (line >= 4 && line < lines.ShownLines() - 4)
            continue;
        for (int column = 0; column <= int(lines.Line(line).size()); ++column)
            places.push_back({line, column});
    }
    return places;
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Change)

class TestLogChange : public QObject {
    Q_OBJECT

private slots:
    void describesWhatWentAndWhatCame_data();
    void describesWhatWentAndWhatCame();
    void movesPlacesWithTheirText_data();
    void movesPlacesWithTheirText();
};

void TestLogChange::describesWhatWentAndWhatCame_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("went");
    QTest::addColumn<QByteArray>("came");

    const int threshold = LogLines::TrimThreshold;
    QTest::newRow("an append fills the empty last line")
        << Text("a\nb\n") << Append("c") << QByteArray() << "c\n"_ba;
    QTest::newRow("an append to typed text starts a line")
        << Text("a\nb") << Append("c\r\nd") << QByteArray() << "\nc\nd"_ba;
    QTest::newRow("an append at the threshold trims the top")
        << Text(NumberedLines(threshold + 2)) << Append("new") << "L0\nL1\n"_ba
        << "new\n"_ba;
    QTest::newRow("an insertion at the top")
        << Text("old\n") << InsertAtTop("new\r\n\r\n") << QByteArray() << "new\n\n"_ba;
    QTest::newRow("an insertion joining the first line")
        << Text("old") << InsertAtTop("x") << QByteArray() << "x"_ba;
    QTest::newRow("a trim at the bottom, before the empty last line")
        << Bulletins(4) << TrimBottom(7) << "bulletin 1\nsecond line\n\nbulletin 0\nsecond line\n\n"_ba
        << QByteArray();
    QTest::newRow("a trim at the bottom of a text without an empty last line")
        << Bulletins(2, "typed") << TrimBottom(3) << "\nbulletin 0\nsecond line\n\ntyped"_ba << QByteArray();
    QTest::newRow("an edit across lines")
        << Text("ab\ncd\nef") << Edit(At(2, 1), At(0, 1), "X\nY") << "b\ncd\ne"_ba
        << "X\nY"_ba;
    QTest::newRow("typing") << Text("ab\ncd") << Edit(At(1, 1), At(1, 1), "zz") << QByteArray() << "zz"_ba;
    QTest::newRow("a new text") << Text("one\ntwo") << Reset("three\r\nfour") << "one\ntwo"_ba
                                << "three\nfour"_ba;
}

void TestLogChange::describesWhatWentAndWhatCame()
{
    QFETCH(Setup, setup);
    QFETCH(Change, change);
    QFETCH(QByteArray, went);
    QFETCH(QByteArray, came);
    LogLines lines;
    setup(lines);
    const LogLines before = lines;
    const logmodel::LogOffsets offsetsBefore(before);
    std::vector<std::string> removed;
    const LogChange made = change(lines, removed);
    const logmodel::LogOffsets offsets(lines);

    QCOMPARE(AsBytes(logmodel::Joined(made.removed)), went);
    QCOMPARE(AsBytes(before.Slice(made.removedFrom, made.removedTo, "\n")), went);
    QCOMPARE(AsBytes(lines.Slice(made.insertedFrom, made.insertedTo, "\n")), came);

    // The text before, read back through the text after and what went.
    const logmodel::TextBeforeChange text(lines, offsets, made);
    QCOMPARE(text.End(), before.End());
    for (int line = 0; line < before.ShownLines(); ++line)
        QCOMPARE(text.OffsetOf({line, 0}), offsetsBefore.OffsetOf({line, 0}));
    for (const LogPosition place : EdgePlaces(before)) {
        QCOMPARE(text.OffsetOf(place), offsetsBefore.OffsetOf(place));
        QCOMPARE(AsBytes(text.Slice(place, before.End())), AsBytes(before.Slice(place, before.End(), "\n")));
        QCOMPARE(AsBytes(text.Slice({}, place)), AsBytes(before.Slice({}, place, "\n")));
    }
    // With no change, the text as it is.
    const logmodel::TextBeforeChange now(lines, offsets);
    QCOMPARE(AsBytes(now.Slice({}, now.End())), AsBytes(lines.Text("\n")));
}

void TestLogChange::movesPlacesWithTheirText_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Change>("change");
    QTest::addColumn<LogPosition>("place");
    QTest::addColumn<LogPosition>("after");

    const Setup full = Text(NumberedLines(LogLines::TrimThreshold + 2));
    QTest::newRow("the end before an append stays before the entry")
        << Text("a\nb") << Append("c") << At(1, 1) << At(1, 1);
    QTest::newRow("an append's trim moves lines up") << full << Append("x") << At(5, 1) << At(3, 1);
    QTest::newRow("a place on a trimmed line goes to the start")
        << full << Append("x") << At(1, 1) << At(0, 0);
    QTest::newRow("an insertion at the top moves lines down")
        << Text("abc\ndef") << InsertAtTop("x\r\ny\r\n") << At(1, 2) << At(3, 2);
    QTest::newRow("a place on the joined first line keeps its text")
        << Text("abc") << InsertAtTop("x") << At(0, 2) << At(0, 3);
    QTest::newRow("the very start ends up after an insertion")
        << Text("abc") << InsertAtTop("x\r\n") << At(0, 0) << At(1, 0);
    QTest::newRow("a place on a trimmed bulletin goes to where the trim began")
        << Bulletins(4) << TrimBottom(7) << At(7, 3) << At(6, 0);
    QTest::newRow("the empty last line stays last") << Bulletins(4) << TrimBottom(7) << At(12, 0) << At(6, 0);
    QTest::newRow("before an edit") << Text("ab\ncd\nef") << Edit(At(1, 1), At(2, 1), "XY") << At(0, 1)
                                    << At(0, 1);
    QTest::newRow("inside an edit") << Text("ab\ncd\nef") << Edit(At(1, 1), At(2, 1), "XY") << At(2, 0)
                                    << At(1, 1);
    QTest::newRow("after an edit, on its last line")
        << Text("ab\ncd\nef") << Edit(At(1, 1), At(2, 1), "XY") << At(2, 2) << At(1, 4);
    QTest::newRow("after an edit, on a later line")
        << Text("ab\ncd\nef\ngh") << Edit(At(0, 1), At(0, 2), "1\n2\n3") << At(3, 1) << At(5, 1);
}

void TestLogChange::movesPlacesWithTheirText()
{
    QFETCH(Setup, setup);
    QFETCH(Change, change);
    QFETCH(LogPosition, place);
    QFETCH(LogPosition, after);
    LogLines lines;
    setup(lines);
    std::vector<std::string> removed;
    QCOMPARE(logmodel::PositionAfter(change(lines, removed), place), after);
}

QTEST_MAIN(TestLogChange)
#include "tst_logchange.moc"
