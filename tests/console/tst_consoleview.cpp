// The console view that shows the traffic log and the history: following appends, typed lines, symbols
// for controls, drawing once per frame, wrapping, and insertion at the top.

#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "logmodel/LogLines.h"
#include "tests/support/ByteText.h"
#include "tests/support/PaintCounter.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <string>

using console::ConsoleView;
using console::HistoryDocument;
using console::TrafficLogDocument;

using namespace std::string_literals;

class ConsoleViewTest : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsAppendsAndGivesUpTheSelection();
    void viewCountsTypedLines();
    void viewShowsControlsAsSymbols();
    void viewPaintsOncePerFrameNotPerAppend();
    void viewDrawsEveryCharacterItHolds();
    void wrappedLinesMoveTheCaretByRows();
    void insertingAtTheTopKeepsWhatTheOperatorHas();
    void aFrameDrawsOnlyTheRowsThatCameIn_data();
    void aFrameDrawsOnlyTheRowsThatCameIn();
    void bottomCapDropsTheOldestEntriesWhole();
    void timesShowAndAreCopiedOnlyWhileShown();
};

namespace {

// What the view has been asked to repaint since it was made.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget& widget) { widget.installEventFilter(this); }
    QRegion Region() const { return region_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region_ += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }

private:
    QRegion region_;
};

// What the screen shows of the view, from the window's backing store.
QImage OnScreen(ConsoleView& view)
{
    return view.screen()->grabWindow(view.winId()).toImage();
}

} // namespace

void ConsoleViewTest::viewFollowsAppendsAndGivesUpTheSelection()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.resize(300, 120);
    view.setPlainText(QString::fromStdString(NumberedLines(200)));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SelectAll();
    QVERIFY(view.HasSelection());

    for (int i = 0; i < 100; ++i)
        log.Append("entry " + std::to_string(i));

    QVERIFY(!view.HasSelection());
    QCOMPARE(view.Caret(), view.Lines().End());
    QTRY_COMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QVERIFY(view.verticalScrollBar()->value() > 0);
}

void ConsoleViewTest::viewCountsTypedLines()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QStringLiteral("RichEdit1\n"));
    view.show();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, QStringLiteral("typed"));
    QCOMPARE(view.LineCount(), 2);
    log.Append("after typing");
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
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.setPlainText(QString());
    log.Append("a\0b\x01<b>x</b>"s);
    log.Append("next");
    QCOMPARE(view.toPlainText(), QString::fromUtf16(u"a\u2400b\u2401<b>x</b>\nnext\n"));
    QCOMPARE(view.LineCount(), 2);
}

void ConsoleViewTest::viewPaintsOncePerFrameNotPerAppend()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    const load::PaintCounter frames(*view.viewport());
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 1000; ++i)
            log.Append(std::string(512, 'p'));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(frames.Count() > 0);
    QVERIFY(frames.Count() <= 5);
    QCOMPARE(view.LineCount(), 5000);
}

void ConsoleViewTest::viewDrawsEveryCharacterItHolds()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.resize(300, 120);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::green);
    view.setPalette(palette);
    // Letters, a symbol for a control character and a NUL, each on its own line.
    view.setPlainText(QString());
    log.Append("WWWW");
    log.Append("\x01");
    log.Append("\0"s);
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
    TrafficLogDocument log;
    ConsoleView view(&log);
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
    QCOMPARE(view.Caret(), logmodel::LogPosition{});
}

void ConsoleViewTest::insertingAtTheTopKeepsWhatTheOperatorHas()
{
    HistoryDocument history;
    ConsoleView view(&history);
    view.resize(300, 100);
    view.setPlainText(QString());
    history.InsertAtTop("one\r\n\r\n");
    history.InsertAtTop("two\r\n\r\n");
    QCOMPARE(view.toPlainText(), QStringLiteral("two\n\none\n\n"));

    // A caret on "one" stays on it when a newer entry comes in above.
    view.SelectAll();
    view.InsertText(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(5);
    const logmodel::LogPosition caret = view.Caret();
    history.InsertAtTop("new\r\n\r\n");
    QCOMPARE(view.Caret(), (logmodel::LogPosition{caret.line + 2, caret.column}));
    QTRY_COMPARE(view.verticalScrollBar()->value(), 7);
    QVERIFY(view.toPlainText().startsWith(QStringLiteral("new\n\na\nb")));
}

void ConsoleViewTest::aFrameDrawsOnlyTheRowsThatCameIn_data()
{
    QTest::addColumn<bool>("history");   // inserted at the top and wrapped, else appended below
    QTest::addColumn<int>("scrolledTo"); // -1: where the view follows the text (bottom or top)
    QTest::addColumn<int>("rowsDrawn");  // at most; 0: nothing at all
    // Two appended lines: the empty last line they fill, the second, and the new empty last line.
    QTest::newRow("log following its appends") << false << -1 << 3;
    // One entry and its empty line.
    QTest::newRow("history showing its top") << true << -1 << 2;
    QTest::newRow("history scrolled down: nothing to draw") << true << 20 << 0;
}

void ConsoleViewTest::aFrameDrawsOnlyTheRowsThatCameIn()
{
    QFETCH(bool, history);
    QFETCH(int, scrolledTo);
    QFETCH(int, rowsDrawn);
    TrafficLogDocument log;
    HistoryDocument bulletins;
    ConsoleView view(history ? static_cast<console::ConsoleDocument*>(&bulletins) : &log);
    view.resize(300, 200);
    view.SetWordWrap(history);
    view.setPlainText(QString::fromStdString(NumberedLines(200)));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (!history)
        log.Append("settle at the bottom");
    if (scrolledTo >= 0)
        view.verticalScrollBar()->setValue(scrolledTo);
    QTest::qWait(150);

    PaintedArea painted(*view.viewport());
    if (history) {
        bulletins.InsertAtTop("new entry\r\n\r\n", 1);
    } else {
        log.Append("new line one");
        log.Append("new line two");
    }
    QTest::qWait(150);
    const int lineHeight = QFontMetrics(view.font()).lineSpacing();
    // The rows that came in, and the part of a row that the view's bottom edge cuts.
    const int drawn = rowsDrawn == 0 ? 0 : (rowsDrawn + 1) * lineHeight;
    QVERIFY2(painted.Region().boundingRect().height() <= drawn,
             qPrintable(QStringLiteral("drew %1 px").arg(painted.Region().boundingRect().height())));

    // What is on screen is what a full repaint draws.
    const QImage moved = OnScreen(view);
    view.viewport()->repaint();
    QCOMPARE(moved, OnScreen(view));
}

void ConsoleViewTest::bottomCapDropsTheOldestEntriesWhole()
{
    HistoryDocument history(10);
    ConsoleView view(&history);
    for (int i = 0; i < 10; ++i)
        history.InsertAtTop("KivoSports:\nbulletin " + std::to_string(i) + "\r\n\r\n", i + 1);
    // Three lines each: the three newest fit.
    QCOMPARE(view.LineCount(), 9);
    QVERIFY(view.toPlainText().startsWith(QStringLiteral("KivoSports:\nbulletin 9\n\n")));
    QVERIFY(view.toPlainText().endsWith(QStringLiteral("KivoSports:\nbulletin 7\n\n")));
}

void ConsoleViewTest::timesShowAndAreCopiedOnlyWhileShown()
{
    TrafficLogDocument log;
    ConsoleView view(&log);
    view.resize(400, 200);
    view.setPlainText(QString());
    const QDateTime noon(QDate(2026, 12, 15), QTime(12, 0, 1, 234));
    const std::int64_t micros = noon.toMSecsSinceEpoch() * 1000 + 567;
    log.Append("two\nlines", micros);
    log.Append("typed later");
    view.SelectAll();
    QCOMPARE(view.SelectedText(), QStringLiteral("two\nlines\ntyped later\n"));

    view.SetTimeGutter(true);
    QCOMPARE(view.SelectedText(),
             QStringLiteral("12:00:01.234 two\n             lines\n             typed later\n             "));
    QCOMPARE(view.TextAsShown(), view.SelectedText());
    // The gutter takes room on screen: text starts right of it.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int cell = QFontMetrics(view.font()).horizontalAdvance(QLatin1Char('0'));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(3 + 13 * cell + cell / 4, 5));
    QCOMPARE(view.Caret(), (logmodel::LogPosition{0, 0}));

    view.SetTimeGutter(false);
    view.SelectAll();
    QCOMPARE(view.SelectedText(), QStringLiteral("two\nlines\ntyped later\n"));
}

QTEST_MAIN(ConsoleViewTest)
#include "tst_consoleview.moc"
