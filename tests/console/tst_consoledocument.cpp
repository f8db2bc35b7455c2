// Where an entry goes in a document, as the watcher is told it: its lines are those its text took, and
// its text as shown is theirs, each ended by one LF, whatever breaks the feed sent and whatever the log
// held before; marks laid on an entry are told once, and an entry no longer whole is passed over.

#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"

#include <QSignalSpy>
#include <QTest>

#include <string>

using console::EntryLines;

namespace {

// The document's lines of `entry`, each followed by LF.
std::string LinesOf(const console::ConsoleDocument& document, const EntryLines& entry)
{
    std::string text;
    for (int i = 0; i < entry.count; ++i)
        text += document.Lines().Line(int(entry.firstId - document.Lines().FirstLineId()) + i) + '\n';
    return text;
}

} // namespace

class ConsoleDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void anEntryTakesTheLinesOfItsText_data();
    void anEntryTakesTheLinesOfItsText();
    void aBulletinTakesItsLinesAndItsEmptyLine();
    void marksOnAnEntryAreToldOnce();
};

void ConsoleDocumentTest::anEntryTakesTheLinesOfItsText_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("into the empty last line")
        << QByteArray("one\r\n") << QByteArray("two") << 1 << QByteArray("two\n");
    QTest::newRow("every kind of break")
        << QByteArray() << QByteArray("a\r\nb\nc\rd") << 0 << QByteArray("a\nb\nc\nd\n");
    QTest::newRow("after typed text, on a line of its own")
        << QByteArray("typed") << QByteArray("x") << 1 << QByteArray("x\n");
    QTest::newRow("ending with a break of its own")
        << QByteArray("one\r\n") << QByteArray("x\r\n") << 1 << QByteArray("x\n\n");
    QTest::newRow("ending with a break, after typed text")
        << QByteArray("typed") << QByteArray("x\r\n") << 1 << QByteArray("x\n\n");
}

void ConsoleDocumentTest::anEntryTakesTheLinesOfItsText()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, entry);
    QFETCH(int, firstLine);
    QFETCH(QByteArray, shown);
    console::TrafficLogDocument log;
    log.SetText(before.toStdString());
    const EntryLines lines = log.Append(entry.toStdString(), 1);
    QCOMPARE(lines.firstId, log.Lines().LineId(firstLine));
    QCOMPARE(LinesOf(log, lines), shown.toStdString());
    QCOMPARE(logmodel::EntryAsShown(entry.toStdString(), lines.count), shown.toStdString());
}

void ConsoleDocumentTest::aBulletinTakesItsLinesAndItsEmptyLine()
{
    // Room for two bulletins of two lines: the third takes the first away.
    console::HistoryDocument history(6);
    EntryLines lines;
    for (const char* bulletin : {"one\r\nline", "two\nlines", "three\rlines"})
        lines = history.InsertAtTop(std::string(bulletin) + "\r\n\r\n", 1);
    QCOMPARE(history.Lines().LineCount(), 6);
    QCOMPARE(lines, (EntryLines{history.Lines().FirstLineId(), 3}));
    QCOMPARE(LinesOf(history, lines), std::string("three\nlines\n\n"));
    QCOMPARE(logmodel::EntryAsShown("three\rlines\r\n\r\n", lines.count), std::string("three\nlines\n\n"));
}

void ConsoleDocumentTest::marksOnAnEntryAreToldOnce()
{
    console::TrafficLogDocument log;
    QSignalSpy told(&log, &console::ConsoleDocument::marksChanged);
    const EntryLines first = log.Append("gold\r\nand gold", 1);
    const logmodel::TextStretch stretches[] = {{0, 4}, {9, 4}};
    log.MarkEntry(first, stretches);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toLongLong(), first.firstId);
    QCOMPARE(told[0][1].toLongLong(), first.firstId + 2);
    QCOMPARE(log.Marks().Marks().size(), std::size_t(4));

    // Once its first line is trimmed away, the offsets no longer say where they lie; its second line's
    // marks stay.
    for (int i = 0; i < logmodel::LogLines::TrimThreshold; ++i)
        log.Append("filler", 1);
    QCOMPARE(log.Lines().FirstLineId(), first.firstId + 1);
    QCOMPARE(log.Marks().Marks().size(), std::size_t(2));
    log.MarkEntry(first, stretches);
    QCOMPARE(told.size(), 1);
    QCOMPARE(log.Marks().Marks().size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(ConsoleDocumentTest)
#include "tst_consoledocument.moc"
