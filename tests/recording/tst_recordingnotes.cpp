// The count that a note of the system's drops states, read back from the note's own text, and every
// other note, or one that only looks like it, read as none.

#include "recording/RecordingNotes.h"

#include <QTest>

#include <optional>

using namespace recording;

class RecordingNotesTest : public QObject {
    Q_OBJECT

private slots:
    void dropsAreReadFromTheirNote_data();
    void dropsAreReadFromTheirNote();
};

void RecordingNotesTest::dropsAreReadFromTheirNote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<qlonglong>("count"); // -1: no drops note

    QTest::newRow("one") << QString::fromStdString(SystemDropsNote(1, 1)) << 1LL;
    QTest::newRow("many, more so far") << QString::fromStdString(SystemDropsNote(12, 41)) << 12LL;
    QTest::newRow("past 32 bits") << QString::fromStdString(
                                         SystemDropsNote(5'000'000'000ULL, 5'000'000'007ULL))
                                  << 5'000'000'000LL;
    QTest::newRow("not kept") << QString::fromStdString(NotKeptNote(12, "No space left on device")) << -1LL;
    QTest::newRow("closing") << QString::fromStdString(EndNote("Stop Listen", 3, 0)) << -1LL;
    QTest::newRow("header") << QString::fromStdString(HeaderNote("2026-12-15T16-00-01.123456Z.feed")) << -1LL;
    QTest::newRow("the count's noun wrong")
        << QStringLiteral(
               "3 datagram dropped by the system here: the socket's receive queue was full (3 so far)")
        << -1LL;
    QTest::newRow("more after it") << QString::fromStdString(SystemDropsNote(3, 3) + " and more") << -1LL;
    QTest::newRow("no total") << QStringLiteral("3 datagrams dropped by the system here") << -1LL;
    QTest::newRow("empty") << QString() << -1LL;
}

void RecordingNotesTest::dropsAreReadFromTheirNote()
{
    QFETCH(QString, note);
    QFETCH(qlonglong, count);
    const std::optional<std::uint64_t> read = SystemDropsCount(note.toStdString());
    QCOMPARE(read.has_value(), count >= 0);
    if (read)
        QCOMPARE(qlonglong(*read), count);
}

QTEST_GUILESS_MAIN(RecordingNotesTest)
#include "tst_recordingnotes.moc"
