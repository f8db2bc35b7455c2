/*
 * Runs feed::TrafficLog on a real QPlainTextEdit and reads the result back from the widget's text,
 * blocks, cursor and scroll bar. Every test makes its own view first and then the log on top of
 * it, so the log is destroyed before the view. Several tests set the starting text directly on the
 * view, bypassing the log, so line counts and trimming have to follow what the view holds and not
 * just what went through Add.
 */
#include "TrafficLog.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <string>

using namespace std::string_literals;

namespace {

// Every line ends in a break, so NumberedLines(2) is "L0\nL1\n": two lines by the log's count,
// though the document has a third, empty block.
QString NumberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("L%1\n").arg(i);
    return text;
}

// With numbered lines this tells how much was trimmed from the top: L1 means that one line is
// gone.
QString FirstLine(const QPlainTextEdit& view)
{
    return view.document()->firstBlock().text();
}

} // namespace

class TrafficLogTest : public QObject {
    Q_OBJECT

private slots:
    void countsLinesLikeTheView_data();
    void countsLinesLikeTheView();
    void appendStartsAnEntryOnALineOfItsOwn_data();
    void appendStartsAnEntryOnALineOfItsOwn();
    void settlesAt10001LinesWithOneLineEntries();
    void multiLineEntriesCannotGrowTheLogWithoutBound();
    void controlBytesNeitherCutNorStopTheLog();
    void keepsNoUndoHistoryAndShowsTheNewestEntry();
};

void TrafficLogTest::countsLinesLikeTheView_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one line without break") << QStringLiteral("a") << 1;
    QTest::newRow("empty last line not counted") << QStringLiteral("a\n") << 1;
    QTest::newRow("only a break") << QStringLiteral("\n") << 1;
    QTest::newRow("empty lines in between count") << QStringLiteral("a\n\nb\n") << 3;
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb") << 2;
    // Two breaks and two lines: the second CR ends line b, and the empty block after it is not
    // counted.
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r") << 2;
    QTest::newRow("mixed") << QStringLiteral("a\rb\nc\r\nd") << 4;
}

void TrafficLogTest::countsLinesLikeTheView()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    view.setPlainText(text);
    QCOMPARE(log.LineCount(), lines);
}

void TrafficLogTest::appendStartsAnEntryOnALineOfItsOwn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty log") << QString() << QByteArray("x") << QStringLiteral("x\n");
    QTest::newRow("after a line break") << QStringLiteral("RichEdit1\n") << QByteArray("x")
                                        << QStringLiteral("RichEdit1\nx\n");
    QTest::newRow("empty entry adds an empty line") << QStringLiteral("a\n") << QByteArray() << QStringLiteral("a\n\n");
    // When the last line already has text, the break goes before the entry and none follows it.
    // The next row is the same rule with an empty entry, where just the break is added.
    QTest::newRow("after typed text") << QStringLiteral("a\ntyped") << QByteArray("x")
                                      << QStringLiteral("a\ntyped\nx");
    QTest::newRow("empty entry ends the typed line") << QStringLiteral("typed") << QByteArray()
                                                     << QStringLiteral("typed\n");
    // CR LF and a lone CR each become one break, and toPlainText gives every break as a line feed.
    QTest::newRow("entry with its own breaks") << QStringLiteral("a\n") << QByteArray("b\r\nc\rd")
                                               << QStringLiteral("a\nb\nc\nd\n");
}

void TrafficLogTest::appendStartsAnEntryOnALineOfItsOwn()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, entry);
    QFETCH(QString, after);
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    view.setPlainText(before);
    log.Add(std::string_view(entry.constData(), std::size_t(entry.size())));
    QCOMPARE(view.toPlainText(), after);
}

void TrafficLogTest::settlesAt10001LinesWithOneLineEntries()
{
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    view.setPlainText(NumberedLines(10000));

    // Trimming comes before the entry goes in. At 10000 lines nothing is removed, and the entry
    // makes 10001.
    log.Add("first append");
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(FirstLine(view), QStringLiteral("L0"));

    // Now the log is one line over 10000, so L0 is dropped and the new entry brings the count back
    // to 10001.
    log.Add("second append");
    QCOMPARE(log.LineCount(), 10001);
    QCOMPARE(FirstLine(view), QStringLiteral("L1"));
    // The last block is the empty one after the closing break, so the newest entry is in the block
    // before it.
    QCOMPARE(view.document()->lastBlock().previous().text(), QStringLiteral("second append"));
}

void TrafficLogTest::multiLineEntriesCannotGrowTheLogWithoutBound()
{
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    view.setPlainText(NumberedLines(10001));

    // Two CR LF pairs: three lines in, the log trimmed to the threshold first.
    log.Add("a\r\nb\r\nc");
    QCOMPARE(log.LineCount(), 10003);
    // L0 alone was dropped, 10001 to 10000, and three lines were added, which gives 10003.
    QCOMPARE(FirstLine(view), QStringLiteral("L1"));
    // From here each round removes three lines and adds three, so the count stands still however
    // long it runs.
    for (int i = 0; i < 50; ++i)
        log.Add("a\r\nb\r\nc");
    QCOMPARE(log.LineCount(), 10003);
}

void TrafficLogTest::controlBytesNeitherCutNorStopTheLog()
{
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    // The s suffix makes a string of four bytes. A plain literal would end at the NUL and the test
    // would pass just "a".
    log.Add("a\0b\x01"s);
    log.Add("next");
    // NUL and byte 1 show up as the Unicode control pictures U+2400 and U+2401, and the b between
    // them survives.
    QCOMPARE(view.toPlainText(), QString::fromUtf16(u"a\u2400b\u2401\nnext\n"));
    QCOMPARE(log.LineCount(), 2);
}

void TrafficLogTest::keepsNoUndoHistoryAndShowsTheNewestEntry()
{
    QPlainTextEdit view;
    feed::TrafficLog log(view);
    view.setPlainText(NumberedLines(200));
    QTextCursor selection(view.document());
    // Selects the first three characters, "L0" and its break. The selection must be gone after the
    // additions, with the cursor at the end.
    selection.setPosition(3, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    // Far too low for 200 lines, so the newest entry is visible only if the view has scrolled.
    view.resize(300, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    for (int i = 0; i < 100; ++i)
        log.Add("entry");

    QCOMPARE(view.document()->availableUndoSteps(), 0);
    QVERIFY(!view.textCursor().hasSelection());
    QVERIFY(view.textCursor().atEnd());
    // cursorRect is in viewport coordinates, so this holds only when the end of the text is in
    // sight.
    QVERIFY(view.viewport()->rect().contains(view.cursorRect()));
    QVERIFY(view.verticalScrollBar()->value() > 0);
}

QTEST_MAIN(TrafficLogTest)
#include "tst_trafficlog.moc"
