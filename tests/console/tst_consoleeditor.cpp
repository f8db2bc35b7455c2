// Editing in the console view as an operator does it, with keys and the mouse on the real widget: each
// row starts from a text, a selection and a clipboard, plays its input and checks what it left.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"
#include "logmodel/LogLines.h"
#include "tests/support/PositionText.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QTest>

#include <cstdlib>
#include <string>

using console::ConsoleView;
using logmodel::LogPosition;

namespace {

// The view's inner margin around the text.
constexpr int kMargin = 3;
// Page Up and Page Down go this many rows.
constexpr int kPageRows = 4;

// The view, shown, with a page of kPageRows rows and `text`; the keys select from `anchor` to `caret`.
class Editor {
public:
    Editor(const QString& text, LogPosition anchor, LogPosition caret)
    {
        view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_.setPlainText(text);
        view_.resize(400, 200);
        view_.show();
        view_.setFocus();
        if (!QTest::qWaitForWindowActive(&view_))
            return;
        const int lineHeight = QFontMetrics(view_.font()).lineSpacing();
        const int wanted = kMargin + kPageRows * lineHeight + lineHeight / 2;
        view_.resize(view_.width(), view_.height() + wanted - view_.viewport()->height());

        QTest::keyClick(&view_, Qt::Key_Home, Qt::ControlModifier);
        const int toAnchor = Offset(anchor);
        for (int i = 0; i < toAnchor; ++i)
            QTest::keyClick(&view_, Qt::Key_Right);
        const int toCaret = Offset(caret) - toAnchor;
        for (int i = 0; i < std::abs(toCaret); ++i)
            QTest::keyClick(&view_, toCaret > 0 ? Qt::Key_Right : Qt::Key_Left, Qt::ShiftModifier);
        ready_ = view_.Caret() == caret && view_.SelectedText() == Between(text, anchor, caret);
    }

    bool Ready() const { return ready_; }
    ConsoleView& View() { return view_; }

    /// Plays one step: "type:text", "click:line,column", "shift-click:line,column",
    /// "double-click:line,column", "drag:line,column>line,column", or a key such as "Ctrl+Shift+Left".
    bool Play(const QString& step)
    {
        const QString verb = step.section(u':', 0, 0);
        const QString what = step.section(u':', 1);
        QWidget* viewport = view_.viewport();
        if (verb == u"type") {
            QTest::keyClicks(&view_, what);
        } else if (verb == u"click") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, PointAt(what));
        } else if (verb == u"shift-click") {
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, PointAt(what));
        } else if (verb == u"double-click") {
            // As a real double click comes: a click, then the second press as a double click.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, PointAt(what));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, PointAt(what));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, PointAt(what));
        } else if (verb == u"drag") {
            const QPoint from = PointAt(what.section(u'>', 0, 0));
            const QPoint to = PointAt(what.section(u'>', 1));
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            QTest::mouseMove(viewport, (from + to) / 2);
            QTest::mouseMove(viewport, to);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        } else {
            const QKeySequence key = QKeySequence::fromString(step, QKeySequence::PortableText);
            if (key.count() != 1 || key[0].key() == Qt::Key_unknown)
                return false;
            QTest::keyClick(&view_, key[0].key(), key[0].keyboardModifiers());
        }
        return true;
    }

    /// The text of `text` between two positions, in either order.
    static QString Between(const QString& text, LogPosition from, LogPosition to)
    {
        return QString::fromStdString(logmodel::LogLines(text.toStdString()).Slice(from, to, "\n"));
    }

private:
    // Characters before `position`, a line break counting one.
    int Offset(LogPosition position) const { return int(view_.Lines().Slice({}, position, "\n").size()); }

    // Just inside the left half of the character at "line,column", on a view that shows its top.
    QPoint PointAt(const QString& where) const
    {
        const int line = where.section(u',', 0, 0).toInt();
        const int column = where.section(u',', 1).toInt();
        const QFontMetrics metrics(view_.font());
        const int cell = metrics.horizontalAdvance(QLatin1Char('0'));
        const std::string& text = view_.Lines().Line(line);
        const int columns = logmodel::DisplayColumns(std::string_view(text).substr(0, std::size_t(column)));
        return {kMargin + columns * cell + 1,
                kMargin + line * metrics.lineSpacing() + metrics.lineSpacing() / 2};
    }

    console::TrafficLogDocument log_;
    ConsoleView view_{&log_};
    bool ready_ = false;
};

// A caret and where the selection started; the same twice for a bare caret.
struct Span {
    Span(LogPosition at) : anchor(at), caret(at) {}
    Span(LogPosition anchor, LogPosition caret) : anchor(anchor), caret(caret) {}

    LogPosition anchor;
    LogPosition caret;
};

void AddRow(const char* name, const QString& text, Span before, const QStringList& input,
            const QString& result, Span after, const QString& clipboard = QStringLiteral("clip"),
            const QString& clipboardAfter = QStringLiteral("clip"))
{
    QTest::newRow(name) << text << before.anchor << before.caret << clipboard << input << result
                        << after.anchor << after.caret << clipboardAfter;
}

QString Numbered(int lines)
{
    QStringList numbered;
    for (int i = 0; i < lines; ++i)
        numbered << QStringLiteral("L%1").arg(i);
    return numbered.join(u'\n');
}

} // namespace

class TestConsoleEditor : public QObject {
    Q_OBJECT

private slots:
    void editsAsTheOperatorDoes_data();
    void editsAsTheOperatorDoes();
};

void TestConsoleEditor::editsAsTheOperatorDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LogPosition>("anchor");
    QTest::addColumn<LogPosition>("caret");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<LogPosition>("anchorAfter");
    QTest::addColumn<LogPosition>("caretAfter");
    QTest::addColumn<QString>("clipboardAfter");

    const QString words = QStringLiteral("ab cd\tef\ngh");
    AddRow("Ctrl+Right: to word ends", words, At(0, 0), {"Ctrl+Right", "Ctrl+Right"}, words, At(0, 5));
    AddRow("Ctrl+Right: a line's end goes on to the next line", words, At(0, 8), {"Ctrl+Right", "Ctrl+Right"},
           words, At(1, 2));
    AddRow("Ctrl+Left: to word starts, over a tab", words, At(0, 8), {"Ctrl+Left", "Ctrl+Left"}, words,
           At(0, 3));
    AddRow("Ctrl+Left: a line's start goes back to the previous line", words, At(1, 0), {"Ctrl+Left"}, words,
           At(0, 8));
    AddRow("Right stays at the end of the text", words, At(1, 2), {"Right"}, words, At(1, 2));
    AddRow("Ctrl+Right stays at the end of the text", words, At(1, 2), {"Ctrl+Right"}, words, At(1, 2));
    AddRow("End", words, At(0, 4), {"End"}, words, At(0, 8));
    AddRow("Home", words, At(0, 4), {"Home"}, words, At(0, 0));
    AddRow("Ctrl+End", words, At(0, 4), {"Ctrl+End"}, words, At(1, 2));
    AddRow("Ctrl+Home", words, At(1, 1), {"Ctrl+Home"}, words, At(0, 0));

    const QString lines = Numbered(20);
    AddRow("Page Down goes a page of rows", lines, At(0, 1), {"PgDown", "PgDown"}, lines, At(8, 1));
    AddRow("Page Up goes back a page", lines, At(9, 2), {"PgUp"}, lines, At(5, 2));
    AddRow("Page Down stops at the last line", lines, At(17, 1), {"PgDown"}, lines, At(19, 1));
    AddRow("Page Up stops at the first line", lines, At(2, 1), {"PgUp"}, lines, At(0, 1));
    AddRow("Shift+Page Down selects a page", lines, At(1, 0), {"Shift+PgDown"}, lines, {At(1, 0), At(5, 0)});

    AddRow("Shift+Right selects across a line end", words, At(0, 7),
           {"Shift+Right", "Shift+Right", "Shift+Right"}, words, {At(0, 7), At(1, 1)});
    AddRow("Shift+Home selects back to the line's start", words, At(0, 5), {"Shift+Home"}, words,
           {At(0, 5), At(0, 0)});
    AddRow("Ctrl+Shift+Right extends a selection by a word", words, {At(0, 0), At(0, 2)},
           {"Ctrl+Shift+Right"}, words, {At(0, 0), At(0, 5)});
    AddRow("Ctrl+Shift+End selects to the end", words, At(0, 6), {"Ctrl+Shift+End"}, words,
           {At(0, 6), At(1, 2)});
    AddRow("a move without Shift drops the selection", words, {At(0, 1), At(0, 4)}, {"Left"}, words,
           At(0, 3));
    AddRow("Ctrl+A selects everything", words, At(0, 3), {"Ctrl+A"}, words, {At(0, 0), At(1, 2)});

    const QString two = QStringLiteral("hello world\nsecond line");
    AddRow("a drag selects from press to release", two, At(0, 0), {"drag:0,2>1,3"}, two,
           {At(0, 2), At(1, 3)});
    AddRow("a drag backwards", two, At(0, 0), {"drag:1,3>0,7"}, two, {At(1, 3), At(0, 7)});
    AddRow("Shift+click selects from the caret", two, At(0, 1), {"shift-click:1,4"}, two,
           {At(0, 1), At(1, 4)});
    AddRow("Shift+click moves the selection's free end", two, {At(0, 3), At(0, 5)}, {"shift-click:1,2"}, two,
           {At(0, 3), At(1, 2)});
    AddRow("a click drops the selection", two, {At(0, 0), At(0, 5)}, {"click:1,2"}, two, At(1, 2));
    AddRow("a double click selects the word", two, At(0, 0), {"double-click:0,8"}, two,
           {At(0, 6), At(0, 11)});
    AddRow("a double click at a word's start", two, At(0, 0), {"double-click:1,7"}, two,
           {At(1, 7), At(1, 11)});

    AddRow("Ctrl+X cuts the selection", two, {At(0, 0), At(0, 6)}, {"Ctrl+X"}, "world\nsecond line", At(0, 0),
           "clip", "hello ");
    AddRow("Ctrl+C copies lines joined by LF", two, {At(0, 6), At(1, 6)}, {"Ctrl+C"}, two,
           {At(0, 6), At(1, 6)}, "clip", "world\nsecond");
    AddRow("Ctrl+V pastes lines over the selection", two, {At(0, 0), At(0, 5)}, {"Ctrl+V"},
           "XY\nZ world\nsecond line", At(1, 1), "XY\r\nZ", "XY\r\nZ");
    AddRow("Ctrl+X with nothing selected changes nothing", two, At(0, 3), {"Ctrl+X"}, two, At(0, 3));
    AddRow("Ctrl+C with nothing selected keeps the clipboard", two, At(0, 3), {"Ctrl+C"}, two, At(0, 3));
    AddRow("cut and paste elsewhere", two, {At(0, 0), At(0, 6)}, {"Ctrl+X", "Ctrl+End", "Ctrl+V"},
           "world\nsecond linehello ", At(1, 17), "clip", "hello ");

    AddRow("typing goes in at the caret", "ab", At(0, 1), {"type:XY"}, "aXYb", At(0, 3));
    AddRow("typing replaces the selection", two, {At(0, 5), At(0, 0)}, {"type:bye"}, "bye world\nsecond line",
           At(0, 3));
    AddRow("Enter breaks the line", "abcd", At(0, 2), {"Return"}, "ab\ncd", At(1, 0));
    AddRow("keypad Enter too", "abcd", At(0, 2), {"Enter"}, "ab\ncd", At(1, 0));
    AddRow("typing lines into an empty view", "", At(0, 0), {"type:ab", "Return", "type:c"}, "ab\nc",
           At(1, 1));
    AddRow("Backspace at a line's start joins it to the previous", "ab\ncd", At(1, 0), {"Backspace"}, "abcd",
           At(0, 2));
    AddRow("Delete at a line's end joins the next", "ab\ncd", At(0, 2), {"Delete"}, "abcd", At(0, 2));
    AddRow("Backspace at the start changes nothing", "ab\ncd", At(0, 0), {"Backspace"}, "ab\ncd", At(0, 0));
    AddRow("Delete at the end changes nothing", "ab\ncd", At(1, 2), {"Delete"}, "ab\ncd", At(1, 2));
    AddRow("Delete removes the selection only", "ab\ncd", {At(0, 1), At(1, 1)}, {"Delete"}, "ad", At(0, 1));
    AddRow("Backspace removes a selection made backwards", "ab\ncd", {At(1, 1), At(0, 1)}, {"Backspace"},
           "ad", At(0, 1));
}

void TestConsoleEditor::editsAsTheOperatorDoes()
{
    QFETCH(QString, text);
    QFETCH(LogPosition, anchor);
    QFETCH(LogPosition, caret);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, input);
    QFETCH(QString, result);
    QFETCH(LogPosition, anchorAfter);
    QFETCH(LogPosition, caretAfter);
    QFETCH(QString, clipboardAfter);

    QApplication::clipboard()->setText(clipboard);
    Editor editor(text, anchor, caret);
    QVERIFY(editor.Ready());
    for (const QString& step : input)
        QVERIFY2(editor.Play(step), qPrintable(step));

    QCOMPARE(editor.View().toPlainText(), result);
    QCOMPARE(editor.View().Caret(), caretAfter);
    QCOMPARE(editor.View().HasSelection(), anchorAfter != caretAfter);
    QCOMPARE(editor.View().SelectedText(), Editor::Between(result, anchorAfter, caretAfter));
    QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
}

QTEST_MAIN(TestConsoleEditor)
#include "tst_consoleeditor.moc"
