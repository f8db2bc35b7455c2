// An entry of the traffic log completed after later entries came: the rest lands at the end of the
// entry's own line wherever the log has moved it, never on a line the operator changed or took away, and
// the operator's caret and selection stay on the text they were on.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"

#include <QTest>

#include <functional>

using console::TrafficLogDocument;
using logmodel::LogPosition;

namespace {

using Meanwhile = std::function<void(TrafficLogDocument&)>;

// The design's line, two entries to complete and one more entry after them.
void Begin(TrafficLogDocument& log)
{
    log.SetText("RichEdit1\r\n");
    log.AppendToComplete(0, "Name: ", 1);
    log.AppendToComplete(1, "Address: ", 1);
    log.Append("later", 2);
}

void CompleteBoth(TrafficLogDocument& log)
{
    log.Complete(0, "desk");
    log.Complete(1, "192.0.2.17");
}

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class TrafficLogTest : public QObject {
    Q_OBJECT

private slots:
    void completesTheEntryWhereItNowIs_data();
    void completesTheEntryWhereItNowIs();
    void entryTrimmedAwayIsNotCompleted();
    void operatorsCaretAndSelectionStay();
};

void TrafficLogTest::completesTheEntryWhereItNowIs_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << Meanwhile([](TrafficLogDocument&) {})
                             << QStringLiteral("RichEdit1\nName: desk\nAddress: 192.0.2.17\nlater\n");
    QTest::newRow("lines typed above: both move down") << Meanwhile([](TrafficLogDocument& log) {
        log.Edit({0, 0}, {0, 0}, "typed\r\nand typed\r\n");
    }) << QStringLiteral("typed\nand typed\nRichEdit1\nName: desk\nAddress: 192.0.2.17\nlater\n");
    QTest::newRow("the name line changed: left as the operator made it")
        << Meanwhile([](TrafficLogDocument& log) {
               log.Edit({1, 6}, {1, 6}, "?");
           })
        << QStringLiteral("RichEdit1\nName: ?\nAddress: 192.0.2.17\nlater\n");
    QTest::newRow("the name line deleted: nothing else takes its rest")
        << Meanwhile([](TrafficLogDocument& log) {
               log.Edit({1, 0}, {2, 0}, "");
           })
        << QStringLiteral("RichEdit1\nAddress: 192.0.2.17\nlater\n");
    QTest::newRow("the name line joined to the next: left") << Meanwhile([](TrafficLogDocument& log) {
        log.Edit({1, 6}, {2, 0}, "");
    }) << QStringLiteral("RichEdit1\nName: Address: \nlater\n");
    QTest::newRow("the log cleared") << Meanwhile([](TrafficLogDocument& log) { log.SetText(""); })
                                     << QString();
}

void TrafficLogTest::completesTheEntryWhereItNowIs()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QString, text);
    TrafficLogDocument log;
    Begin(log);
    meanwhile(log);
    CompleteBoth(log);
    QCOMPARE(QString::fromStdString(log.Lines().Text("\n")), text);
    // Done with: a second answer changes nothing.
    CompleteBoth(log);
    QCOMPARE(QString::fromStdString(log.Lines().Text("\n")), text);
}

void TrafficLogTest::entryTrimmedAwayIsNotCompleted()
{
    TrafficLogDocument log;
    Begin(log);
    for (int entry = 0; entry < logmodel::LogLines::TrimThreshold; ++entry)
        log.Append("entry");
    const std::string before = log.Lines().Text("\n");
    CompleteBoth(log);
    QCOMPARE(log.Lines().Text("\n"), before);
}

void TrafficLogTest::operatorsCaretAndSelectionStay()
{
    TrafficLogDocument log;
    Begin(log);
    console::ConsoleView view(&log);
    // "Name" selected backwards, as Shift+Left leaves it.
    view.Select({1, 4}, {1, 0});
    log.Complete(0, "desk");
    QCOMPARE(view.Anchor(), (LogPosition{1, 4}));
    QCOMPARE(view.Caret(), (LogPosition{1, 0}));
    QCOMPARE(view.SelectedText(), QStringLiteral("Name"));
    // A caret where the rest goes ends up after it, as after any text put at the caret.
    view.Select({2, 9}, {2, 9});
    log.Complete(1, "192.0.2.17");
    QCOMPARE(view.Caret(), (LogPosition{2, 19}));
    QVERIFY(!view.HasSelection());
}

QTEST_MAIN(TrafficLogTest)
#include "tst_trafficlog.moc"
