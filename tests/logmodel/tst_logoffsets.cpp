// Offsets into the text as a screen reader counts them, lines joined by one break each, and back.

#include "logmodel/LogOffsets.h"
#include "tests/support/PositionText.h"

#include <QTest>

#include <string>

using logmodel::LogLines;
using logmodel::LogOffsets;
using logmodel::LogPosition;

class TestLogOffsets : public QObject {
    Q_OBJECT

private slots:
    void offsetsAndPositionsMeetAtEveryCharacter_data();
    void offsetsAndPositionsMeetAtEveryCharacter();
    void outsideTheTextIsTakenAsItsNearestEdge();
    void followsEveryChangeOfTheLines();
    void aNewTextIsReadAfreshOnlyWhenSaid();
};

void TestLogOffsets::offsetsAndPositionsMeetAtEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("offset");
    QTest::addColumn<LogPosition>("position");
    // CR LF and a lone CR are one break each, as shown.
    const QString text = QStringLiteral("ab\r\n\rcde\n");
    QTest::newRow("empty text") << QString() << 0 << 0 << At(0, 0);
    QTest::newRow("first character") << text << 8 << 0 << At(0, 0);
    QTest::newRow("a line's break is its end") << text << 8 << 2 << At(0, 2);
    QTest::newRow("an empty line") << text << 8 << 3 << At(1, 0);
    QTest::newRow("after an empty line") << text << 8 << 4 << At(2, 0);
    QTest::newRow("last break") << text << 8 << 7 << At(2, 3);
    QTest::newRow("end: the empty last line") << text << 8 << 8 << At(3, 0);
    QTest::newRow("end without a last break") << QStringLiteral("x\nyz") << 4 << 4 << At(1, 2);
}

void TestLogOffsets::offsetsAndPositionsMeetAtEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, offset);
    QFETCH(LogPosition, position);
    const LogLines lines(text.toStdString());
    const LogOffsets offsets(lines);
    QCOMPARE(offsets.Length(), length);
    QCOMPARE(offsets.PositionOf(offset), position);
    QCOMPARE(offsets.OffsetOf(position), offset);
}

void TestLogOffsets::outsideTheTextIsTakenAsItsNearestEdge()
{
    const LogLines lines("ab\ncd");
    const LogOffsets offsets(lines);
    QCOMPARE(offsets.PositionOf(-5), At(0, 0));
    QCOMPARE(offsets.PositionOf(99), At(1, 2));
    QCOMPARE(offsets.OffsetOf(At(0, 40)), 2);
    QCOMPARE(offsets.OffsetOf(At(7, 1)), 4);
    QCOMPARE(offsets.OffsetOf(At(7, 9)), 5);
}

void TestLogOffsets::followsEveryChangeOfTheLines()
{
    LogLines lines("one\ntwo\n");
    const LogOffsets offsets(lines);
    QCOMPARE(offsets.Length(), 8);
    lines.Append("three");
    QCOMPARE(offsets.Length(), 14);
    QCOMPARE(offsets.PositionOf(8), At(2, 0));
    lines.Replace(At(0, 0), At(1, 0), "");
    QCOMPARE(offsets.Length(), 10);
    QCOMPARE(offsets.OffsetOf(At(1, 5)), 9);

    // At its cap the log trims a line for each one it takes; the offsets move with it.
    LogLines log;
    for (int i = 0; i < LogLines::TrimThreshold + 5; ++i)
        log.Append(std::string(512, char('a' + i % 26)));
    const LogOffsets capped(log);
    QCOMPARE(capped.Length(), (LogLines::TrimThreshold + 1) * 513);
    QCOMPARE(capped.PositionOf(capped.Length() - 1), At(LogLines::TrimThreshold, 512));
    QCOMPARE(log.Line(0).front(), 'a' + 4 % 26);
    log.Append("last");
    QCOMPARE(capped.OffsetOf(log.End()), capped.Length());
    QCOMPARE(capped.PositionOf(capped.Length() - 5), At(LogLines::TrimThreshold, 0));
}

void TestLogOffsets::aNewTextIsReadAfreshOnlyWhenSaid()
{
    // A text put in place as a whole starts its revisions anew, so the same revision may stand for
    // another text.
    LogLines lines("short");
    LogOffsets offsets(lines);
    QCOMPARE(offsets.Length(), 5);
    lines = LogLines("a longer text");
    offsets.Invalidate();
    QCOMPARE(offsets.Length(), 13);
}

QTEST_APPLESS_MAIN(TestLogOffsets)
#include "tst_logoffsets.moc"
