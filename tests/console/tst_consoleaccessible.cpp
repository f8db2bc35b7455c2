// The console view as assistive technology reads it: offsets of the text as shown, items by character,
// word, sentence, row and line, caret and selection, where characters are drawn, and edits.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <string>

using console::ConsoleView;
using console::TrafficLogDocument;

namespace {

QAccessibleTextInterface* TextOf(ConsoleView& view)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    return accessible ? accessible->textInterface() : nullptr;
}

// An item as start, end and text, so a failure shows all three.
QString Item(int start, int end, const QString& text)
{
    return QStringLiteral("[%1, %2) \"%3\"").arg(start).arg(end).arg(text);
}

enum class Side { Before, At, After };

QString ItemOf(QAccessibleTextInterface* text, Side side, int offset, QAccessible::TextBoundaryType boundary)
{
    int start = -9;
    int end = -9;
    QString found;
    switch (side) {
    case Side::Before:
        found = text->textBeforeOffset(offset, boundary, &start, &end);
        break;
    case Side::At:
        found = text->textAtOffset(offset, boundary, &start, &end);
        break;
    case Side::After:
        found = text->textAfterOffset(offset, boundary, &start, &end);
        break;
    }
    return Item(start, end, found);
}

} // namespace

Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

class ConsoleAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void isEditableMultiLineText();
    void textIsTheTextAsShown();
    void itemsAroundAnOffset_data();
    void itemsAroundAnOffset();
    void wrappedRowsAreLinesParagraphsAreWholeLines_data();
    void wrappedRowsAreLinesParagraphsAreWholeLines();
    void caretAndSelectionAreOffsets();
    void charactersAreWhereTheyAreDrawn_data();
    void charactersAreWhereTheyAreDrawn();
    void scrollingBringsTextIntoView();
    void editsGoThroughTheInterface();
    void aFullLogAnswersWithoutBuildingItsText();
};

void ConsoleAccessibleTest::isEditableMultiLineText()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->editableTextInterface());
    const QAccessible::State state = accessible->state();
    QVERIFY(state.editable);
    QVERIFY(state.multiLine);
    QVERIFY(state.selectableText);
}

void ConsoleAccessibleTest::textIsTheTextAsShown()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    // CR LF and a lone CR are line breaks; a NUL shows as a symbol, one character like every byte.
    view.setPlainText(QStringLiteral("ab\r\ncd\re"));
    log.Append(std::string("f\0g", 3));
    QAccessibleTextInterface* text = TextOf(view);
    QCOMPARE(text->text(0, -1), view.toPlainText());
    QCOMPARE(text->characterCount(), int(view.toPlainText().size()));
    QCOMPARE(text->text(1, 5), QStringLiteral("b\ncd"));
    QCOMPARE(text->text(-3, 2), QStringLiteral("ab"));
    QCOMPARE(text->text(4, 2), QString());
    QCOMPARE(text->text(0, 500), view.toPlainText());
}

void ConsoleAccessibleTest::itemsAroundAnOffset_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    // "one two.  Three\n\nfour" : offsets 0..20, the empty second line at 16, "four" from 17.
    using B = QAccessible::TextBoundaryType;
    QTest::newRow("character at") << Side::At << B::CharBoundary << 4 << Item(4, 5, "t");
    QTest::newRow("character at the end") << Side::At << B::CharBoundary << 21 << Item(21, 21, "");
    QTest::newRow("character before the start") << Side::Before << B::CharBoundary << 0 << Item(0, 0, "");
    QTest::newRow("character before") << Side::Before << B::CharBoundary << 4 << Item(3, 4, " ");
    QTest::newRow("character after") << Side::After << B::CharBoundary << 4 << Item(5, 6, "w");
    QTest::newRow("character after the last") << Side::After << B::CharBoundary << 20 << Item(21, 21, "");
    QTest::newRow("word at its middle") << Side::At << B::WordBoundary << 5 << Item(4, 7, "two");
    QTest::newRow("word at its start") << Side::At << B::WordBoundary << 4 << Item(4, 7, "two");
    QTest::newRow("between words is an item") << Side::At << B::WordBoundary << 9 << Item(7, 10, ".  ");
    QTest::newRow("word before") << Side::Before << B::WordBoundary << 5 << Item(3, 4, " ");
    QTest::newRow("word after") << Side::After << B::WordBoundary << 11 << Item(15, 16, "\n");
    QTest::newRow("word across a break") << Side::After << B::WordBoundary << 16 << Item(17, 21, "four");
    QTest::newRow("word before a line's start")
        << Side::Before << B::WordBoundary << 17 << Item(16, 17, "\n");
    QTest::newRow("sentence at") << Side::At << B::SentenceBoundary << 2 << Item(0, 10, "one two.  ");
    QTest::newRow("sentence after") << Side::After << B::SentenceBoundary << 2 << Item(10, 16, "Three\n");
    QTest::newRow("line at") << Side::At << B::LineBoundary << 5 << Item(0, 15, "one two.  Three");
    QTest::newRow("line at its break") << Side::At << B::LineBoundary << 15 << Item(0, 15, "one two.  Three");
    QTest::newRow("empty line at") << Side::At << B::LineBoundary << 16 << Item(16, 16, "");
    QTest::newRow("line after") << Side::After << B::LineBoundary << 5 << Item(16, 16, "");
    QTest::newRow("line after an empty one") << Side::After << B::LineBoundary << 16 << Item(17, 21, "four");
    QTest::newRow("line before") << Side::Before << B::LineBoundary << 18 << Item(16, 16, "");
    QTest::newRow("line before the first") << Side::Before << B::LineBoundary << 3 << Item(0, 0, "");
    QTest::newRow("line after the last") << Side::After << B::LineBoundary << 18 << Item(21, 21, "");
    QTest::newRow("line at the end") << Side::At << B::LineBoundary << 21 << Item(17, 21, "four");
    QTest::newRow("the end as -1") << Side::At << B::LineBoundary << -1 << Item(17, 21, "four");
    QTest::newRow("the caret as -2") << Side::At << B::WordBoundary << -2 << Item(17, 21, "four");
    QTest::newRow("past the end") << Side::At << B::LineBoundary << 22 << Item(-1, -1, "");
    QTest::newRow("before the start") << Side::At << B::CharBoundary << -3 << Item(-1, -1, "");
    QTest::newRow("no boundary") << Side::At << B::NoBoundary << 7 << Item(0, 21, "one two.  Three\n\nfour");
}

void ConsoleAccessibleTest::itemsAroundAnOffset()
{
    QFETCH(Side, side);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, offset);
    QFETCH(QString, item);
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("one two.  Three\n\nfour"));
    TextOf(view)->setCursorPosition(18);
    QCOMPARE(ItemOf(TextOf(view), side, offset, boundary), item);
}

void ConsoleAccessibleTest::wrappedRowsAreLinesParagraphsAreWholeLines_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("item");
    // Nine columns wide: "alpha beta gamma" wraps after each blank; "x" is the next line, from 17.
    using B = QAccessible::TextBoundaryType;
    QTest::newRow("first row") << Side::At << B::LineBoundary << 2 << Item(0, 6, "alpha ");
    QTest::newRow("a wrap starts the next row") << Side::At << B::LineBoundary << 6 << Item(6, 11, "beta ");
    QTest::newRow("row after") << Side::After << B::LineBoundary << 7 << Item(11, 16, "gamma");
    QTest::newRow("row before") << Side::Before << B::LineBoundary << 12 << Item(6, 11, "beta ");
    QTest::newRow("next line after the last row")
        << Side::After << B::LineBoundary << 12 << Item(17, 18, "x");
    QTest::newRow("paragraph") << Side::At << B::ParagraphBoundary << 7 << Item(0, 16, "alpha beta gamma");
    QTest::newRow("paragraph after") << Side::After << B::ParagraphBoundary << 7 << Item(17, 18, "x");
}

void ConsoleAccessibleTest::wrappedRowsAreLinesParagraphsAreWholeLines()
{
    QFETCH(Side, side);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, offset);
    QFETCH(QString, item);
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.SetWordWrap(true);
    view.setPlainText(QStringLiteral("alpha beta gamma\nx"));
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Room for nine and a half cells between the margins.
    const int cell = QFontMetrics(view.font()).horizontalAdvance(QLatin1Char('0'));
    view.resize(view.width() - view.viewport()->width() + 6 + 9 * cell + cell / 2, 200);
    QCOMPARE(ItemOf(TextOf(view), side, offset, boundary), item);
}

void ConsoleAccessibleTest::caretAndSelectionAreOffsets()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("first\nsecond\nthird"));
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QAccessibleTextInterface* text = TextOf(view);
    QCOMPARE(text->cursorPosition(), 0);
    QCOMPARE(text->selectionCount(), 0);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(Item(start, end, {}), Item(0, 0, {}));

    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(text->cursorPosition(), 8);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(Item(start, end, text->text(start, end)), Item(6, 8, "se"));

    // Set from the reader's side, the selection runs from its start to the caret at its end.
    text->setSelection(0, 15, 10);
    QCOMPARE(view.SelectedText(), QStringLiteral("nd\nth"));
    QCOMPARE(text->cursorPosition(), 10);
    text->removeSelection(0);
    QVERIFY(!view.HasSelection());
    QCOMPARE(text->cursorPosition(), 10);
    text->addSelection(0, 5);
    QCOMPARE(view.SelectedText(), QStringLiteral("first"));
    text->setCursorPosition(19);
    QCOMPARE(view.Caret(), (logmodel::LogPosition{2, 5}));
    QVERIFY(!view.HasSelection());
}

void ConsoleAccessibleTest::charactersAreWhereTheyAreDrawn_data()
{
    QTest::addColumn<bool>("timeGutter");
    QTest::newRow("text alone") << false;
    QTest::newRow("arrival times beside it") << true;
}

void ConsoleAccessibleTest::charactersAreWhereTheyAreDrawn()
{
    QFETCH(bool, timeGutter);
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("a\tb\nsecond line"));
    view.SetTimeGutter(timeGutter);
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleTextInterface* text = TextOf(view);
    const QRect a = text->characterRect(0);
    const QRect tab = text->characterRect(1);
    const QRect b = text->characterRect(2);
    const QRect second = text->characterRect(4);
    QVERIFY(!a.isEmpty());
    // A tab runs to the next tab stop, eight cells from the line's start.
    QCOMPARE(tab.left(), a.right() + 1);
    QCOMPARE(b.left() - a.left(), 8 * a.width());
    QCOMPARE(second.left(), a.left());
    QCOMPARE(second.top(), a.bottom() + 1);
    QVERIFY(view.viewport()->rect().contains(view.viewport()->mapFromGlobal(a.center())));
    QCOMPARE(text->characterRect(99), QRect());

    // Each character's middle is that character; past a line's end, its break.
    for (const int offset : {0, 1, 2, 4, 10, 14})
        QCOMPARE(text->offsetAtPoint(text->characterRect(offset).center()), offset);
    QCOMPARE(text->offsetAtPoint(a.center() + QPoint(150, 0)), 3);
    QCOMPARE(text->offsetAtPoint(view.mapToGlobal(QPoint(-5, -5))), -1);
}

void ConsoleAccessibleTest::scrollingBringsTextIntoView()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\n";
    view.setPlainText(QString::fromStdString(lines));
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleTextInterface* text = TextOf(view);
    const int line150 = int(view.toPlainText().indexOf(QStringLiteral("line 150")));
    const QRect before = text->characterRect(line150);
    QVERIFY(!view.viewport()->rect().contains(view.viewport()->mapFromGlobal(before.center())));
    text->scrollToSubstring(line150, line150 + 8);
    const QRect after = text->characterRect(line150);
    QVERIFY(view.viewport()->rect().contains(view.viewport()->mapFromGlobal(after.center())));
    // Scrolling reads; it does not move the caret.
    QCOMPARE(text->cursorPosition(), 0);
    text->scrollToSubstring(3, 4);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void ConsoleAccessibleTest::editsGoThroughTheInterface()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("hello\nworld"));
    QAccessibleEditableTextInterface* edit =
        QAccessible::queryAccessibleInterface(&view)->editableTextInterface();
    edit->insertText(5, QStringLiteral(", dear"));
    QCOMPARE(view.toPlainText(), QStringLiteral("hello, dear\nworld"));
    edit->deleteText(0, 7);
    QCOMPARE(view.toPlainText(), QStringLiteral("dear\nworld"));
    edit->replaceText(4, 5, QStringLiteral(" "));
    QCOMPARE(view.toPlainText(), QStringLiteral("dear world"));
    edit->replaceText(0, -1, QStringLiteral("two\nlines"));
    QCOMPARE(view.LineCount(), 2);
    QCOMPARE(TextOf(view)->cursorPosition(), 9);
}

void ConsoleAccessibleTest::aFullLogAnswersWithoutBuildingItsText()
{
    // The log at its cap: 10,001 lines of 512 characters, about five million characters. A question
    // that built the whole text would take milliseconds; thousands of them would take many seconds.
    TrafficLogDocument log;
    ConsoleView view(&log);
    for (int i = 0; i < logmodel::LogLines::TrimThreshold + 20; ++i)
        log.Append(std::string(500, char('a' + i % 26)) + " " + std::to_string(100000 + i));
    QCOMPARE(view.LineCount(), logmodel::LogLines::TrimThreshold + 1);
    QAccessibleTextInterface* text = TextOf(view);
    const int length = text->characterCount();
    QCOMPARE(length, int(view.toPlainText().size()));

    QElapsedTimer timer;
    timer.start();
    int start = 0;
    int end = 0;
    for (int i = 0; i < 3000; ++i) {
        const int offset = int((std::int64_t(i) * 7919 * 513) % length);
        text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QVERIFY(end - start == 507 || end == start);
        text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end);
        text->cursorPosition();
    }
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(text->textAtOffset(length - 3, QAccessible::WordBoundary, &start, &end),
             QString::number(100000 + logmodel::LogLines::TrimThreshold + 19));
}

QTEST_MAIN(ConsoleAccessibleTest)
#include "tst_consoleaccessible.moc"
