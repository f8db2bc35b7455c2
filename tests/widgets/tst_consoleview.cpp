// The traffic log's rules on its lines, and the console view that shows the log and the history:
// editing, the caret, wrapping, insertion at the top, and drawing once per frame.

#include "core/LogLines.h"
#include "widgets/ConsoleView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <string>

using widgets::ConsoleView;

using namespace std::string_literals;

namespace {

std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += 'L';
        text += std::to_string(i);
        text += "\r\n";
    }
    return text;
}

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

class ConsoleViewTest : public QObject {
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

    void viewFollowsAppendsAndGivesUpTheSelection();
    void viewCountsTypedLines();
    void viewShowsControlsAsSymbols();
    void viewPaintsOncePerFrameNotPerAppend();
    void viewDrawsEveryCharacterItHolds();
    void wrappedLinesMoveTheCaretByRows();
    void insertingAtTheTopKeepsWhatTheOperatorHas();
};

void ConsoleViewTest::countsLinesLikeTheView_data()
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
}

void ConsoleViewTest::countsLinesLikeTheView()
{
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    QCOMPARE(core::LogLines(View(text)).LineCount(), lines);
}

void ConsoleViewTest::appendStartsAnEntryOnALineOfItsOwn_data()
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

void ConsoleViewTest::appendStartsAnEntryOnALineOfItsOwn()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, after);
    core::LogLines log(View(before));
    QCOMPARE(log.Append(View(entry)), 0);
    QCOMPARE(Bytes(log.Text("\n")), after);
}

void ConsoleViewTest::settlesAt10001LinesWithOneLineEntries()
{
    core::LogLines log(NumberedLines(10000));
    QCOMPARE(log.Append("first append"), 0);
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(log.Line(0), "L0"s);

    QCOMPARE(log.Append("second append"), 1);
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(log.Line(0), "L1"s);
    QCOMPARE(log.Line(10000), "second append"s);
}

void ConsoleViewTest::multiLineEntriesCannotGrowTheLogWithoutBound()
{
    core::LogLines log(NumberedLines(10001));
    // Two CR LF pairs: three lines in, the log trimmed to the threshold first.
    QCOMPARE(log.Append("a\r\nb\r\nc"), 1);
    QCOMPARE(log.LineCount(), 10003);
    QCOMPARE(log.Line(0), "L1"s);
    for (int i = 0; i < 50; ++i)
        log.Append("a\r\nb\r\nc");
    QCOMPARE(log.LineCount(), 10003);
}

void ConsoleViewTest::editsReplaceRangesAcrossLines_data()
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

void ConsoleViewTest::editsReplaceRangesAcrossLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, after);
    QFETCH(QPoint, caret);
    core::LogLines log(View(before));
    const core::LogPosition end = log.Replace({from.y(), from.x()}, {to.y(), to.x()}, View(text));
    QCOMPARE(Bytes(log.Text("\n")), after);
    QCOMPARE(QPoint(end.column, end.line), caret);
}

void ConsoleViewTest::knowsItsWidestLine()
{
    core::LogLines log("ab\n\tx\n"s);
    QCOMPARE(log.WidestLine(), 9); // a tab runs to column 8
    log.Append(std::string(20, 'w'));
    QCOMPARE(log.WidestLine(), 20);
    log.Replace({2, 0}, {2, 20}, "short");
    QCOMPARE(log.WidestLine(), 9);
    core::LogLines full(NumberedLines(10001));
    full.Append(std::string(30, 'w'));
    full.Append("x");
    QCOMPARE(full.WidestLine(), 30);
}

void ConsoleViewTest::viewFollowsAppendsAndGivesUpTheSelection()
{
    ConsoleView view;
    view.resize(300, 120);
    view.setPlainText(QString::fromStdString(NumberedLines(200)));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SelectAll();
    QVERIFY(view.HasSelection());

    for (int i = 0; i < 100; ++i)
        view.Append("entry " + std::to_string(i));

    QVERIFY(!view.HasSelection());
    QCOMPARE(view.Caret(), view.Lines().End());
    QTRY_COMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QVERIFY(view.verticalScrollBar()->value() > 0);
}

void ConsoleViewTest::viewCountsTypedLines()
{
    ConsoleView view;
    view.setPlainText(QStringLiteral("RichEdit1\n"));
    view.show();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral("typed"));
    QCOMPARE(view.LineCount(), 2);
    view.Append("after typing");
    QCOMPARE(view.toPlainText(), QStringLiteral("RichEdit1\ntyped\nafter typing"));

    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, QStringLiteral("xy"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), QStringLiteral("x"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("x"));
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(view.toPlainText(), QStringLiteral("RichEdit1\ntyped\nafter typing\n"));
    QCOMPARE(view.LineCount(), 3);
}

void ConsoleViewTest::viewShowsControlsAsSymbols()
{
    ConsoleView view;
    view.setPlainText(QString());
    view.Append("a\0b\x01<b>x</b>"s);
    view.Append("next");
    QCOMPARE(view.toPlainText(), QString::fromUtf16(u"a\u2400b\u2401<b>x</b>\nnext\n"));
    QCOMPARE(view.LineCount(), 2);
}

void ConsoleViewTest::viewPaintsOncePerFrameNotPerAppend()
{
    ConsoleView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    const long long before = view.FramesPainted();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 1000; ++i)
            view.Append(std::string(512, 'p'));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(view.FramesPainted() > before);
    QVERIFY(view.FramesPainted() - before <= 5);
    QCOMPARE(view.LineCount(), 5000);
}

void ConsoleViewTest::viewDrawsEveryCharacterItHolds()
{
    ConsoleView view;
    view.resize(300, 120);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::green);
    view.setPalette(palette);
    // Letters, a symbol for a control character and a NUL, each on its own line.
    view.setPlainText(QString());
    view.Append("WWWW");
    view.Append("\x01");
    view.Append("\0"s);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(100);
    const QImage shot = view.viewport()->grab().toImage();
    const int lineHeight = QFontMetrics(view.font()).lineSpacing();
    for (int line = 0; line < 3; ++line) {
        int lit = 0;
        for (int y = 3 + line * lineHeight; y < 3 + (line + 1) * lineHeight; ++y)
            for (int x = 0; x < shot.width(); ++x)
                lit += shot.pixelColor(x, y).green() > 100 ? 1 : 0;
        QVERIFY2(lit > 3, qPrintable(QStringLiteral("line %1 drew nothing").arg(line)));
    }
}

void ConsoleViewTest::wrappedLinesMoveTheCaretByRows()
{
    ConsoleView view;
    view.SetWordWrap(true);
    const int cell = QFontMetrics(view.font()).horizontalAdvance(QLatin1Char('0'));
    view.resize(12 * cell + 40, 200);
    view.setPlainText(QString::fromLatin1(QByteArray(30, 'a') + " bbb ccc"));
    view.show();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QCOMPARE(view.horizontalScrollBar()->maximum(), 0);

    // A word wider than the view breaks where the view ends; the next row starts there.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.Caret().line, 0);
    QVERIFY(view.Caret().column > 0 && view.Caret().column < 30);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.Caret().line, 0);
    QVERIFY(view.Caret().column < 38);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.Caret(), core::LogPosition{});
}

void ConsoleViewTest::insertingAtTheTopKeepsWhatTheOperatorHas()
{
    ConsoleView view;
    view.resize(300, 100);
    view.setPlainText(QString());
    view.InsertAtTop("one\r\n\r\n");
    view.InsertAtTop("two\r\n\r\n");
    QCOMPARE(view.toPlainText(), QStringLiteral("two\n\none\n\n"));

    // A caret on "one" stays on it when a newer entry comes in above.
    view.SelectAll();
    view.InsertText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(5);
    const core::LogPosition caret = view.Caret();
    view.InsertAtTop("new\r\n\r\n");
    QCOMPARE(view.Caret(), (core::LogPosition{caret.line + 2, caret.column}));
    QTRY_COMPARE(view.verticalScrollBar()->value(), 7);
    QVERIFY(view.toPlainText().startsWith(QStringLiteral("new\n\na\nb")));
}

QTEST_MAIN(ConsoleViewTest)
#include "tst_consoleview.moc"
