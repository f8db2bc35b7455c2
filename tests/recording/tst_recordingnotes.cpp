// What the notes of the system's drops and of the listening state, read back from the notes' own text,
// and every other note, or one that only looks like it, read as none.

#include "recording/RecordingNotes.h"

#include <QTest>

#include <optional>

using namespace recording;

class RecordingNotesTest : public QObject {
    Q_OBJECT

private slots:
    void dropsAreReadFromTheirNote_data();
    void dropsAreReadFromTheirNote();
    void listeningIsReadFromItsNote_data();
    void listeningIsReadFromItsNote();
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

void RecordingNotesTest::listeningIsReadFromItsNote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("endpoint"); // empty: no listening note
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("IPv4") << "listening on 0.0.0.0:5555"
                          << "0.0.0.0:5555" << QStringList();
    QTest::newRow("IPv6") << "listening on [::1]:6000"
                          << "[::1]:6000" << QStringList();
    QTest::newRow("one group") << "listening on 0.0.0.0:5555, joined to 239.1.2.3"
                               << "0.0.0.0:5555" << QStringList{"239.1.2.3"};
    QTest::newRow("groups on interfaces") << "listening on [::]:5555, joined to ff15::1234%lo, ff15::1235"
                                          << "[::]:5555" << QStringList{"ff15::1234%lo", "ff15::1235"};
    QTest::newRow("no endpoint") << "listening on "
                                 << "" << QStringList();
    QTest::newRow("no group after joined") << "listening on 0.0.0.0:5555, joined to "
                                           << "" << QStringList();
    QTest::newRow("an empty group") << "listening on 0.0.0.0:5555, joined to 239.1.2.3, "
                                    << "" << QStringList();
    QTest::newRow("header") << QString::fromStdString(HeaderNote("2026-12-15T16-00-01.123456Z.feed")) << ""
                            << QStringList();
    QTest::newRow("drops") << QString::fromStdString(SystemDropsNote(1, 1)) << "" << QStringList();
    QTest::newRow("empty") << QString() << "" << QStringList();
}

void RecordingNotesTest::listeningIsReadFromItsNote()
{
    QFETCH(QString, note);
    QFETCH(QString, endpoint);
    QFETCH(QStringList, groups);
    const std::optional<Listening> read = ListeningOf(note.toStdString());
    QCOMPARE(read.has_value(), !endpoint.isEmpty());
    if (!read)
        return;
    QCOMPARE(QString::fromStdString(read->endpoint), endpoint);
    QStringList readGroups;
    for (const std::string& group : read->groups)
        readGroups << QString::fromStdString(group);
    QCOMPARE(readGroups, groups);
    QCOMPARE(QString::fromStdString(ListeningNote(read->endpoint, read->groups)), note);
}

QTEST_GUILESS_MAIN(RecordingNotesTest)
#include "tst_recordingnotes.moc"
