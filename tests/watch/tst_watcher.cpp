// What the watcher does with what comes into the history and the log: the lines and matches it marks,
// how the marks follow their lines as bulletins arrive, the history trims and the operator edits, and
// what it counts and tells.

#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "watch/Watcher.h"

#include <QSignalSpy>
#include <QTest>

using watch::WatchEntry;
using watch::Watcher;

namespace {

// The marks by line index as "line:*" for a whole line and "line:column+length" for a stretch.
QStringList MarksOf(const console::ConsoleView& view)
{
    QStringList shown;
    for (const logmodel::LineMark& mark : view.Marks().Marks()) {
        const auto line = mark.lineId - view.Lines().FirstLineId();
        shown.append(mark.wholeLine ? QStringLiteral("%1:*").arg(line)
                                    : QStringLiteral("%1:%2+%3").arg(line).arg(mark.column).arg(mark.length));
    }
    return shown;
}

} // namespace

class TestWatcher : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void marksTheBulletinAndItsMatches();
    void marksMoveDownAsBulletinsArrive();
    void marksGoWithTheBulletinTrimmedAway();
    void marksFollowTheOperatorsEdits();
    void logEntriesOnlyForEntriesThatAskForThem();
    void logMarksGoWithTrimmedLines();
    void countsAndTellsOncePerBulletin();

private:
    void Bulletin(const char* text) { history_->InsertAtTop(std::string(text) + "\r\n\r\n", 1); }

    console::HistoryDocument* history_ = nullptr;
    console::TrafficLogDocument* log_ = nullptr;
    console::ConsoleView* historyView_ = nullptr;
    console::ConsoleView* logView_ = nullptr;
    Watcher* watcher_ = nullptr;
};

void TestWatcher::init()
{
    // Room for three bulletins of one line and their empty lines.
    history_ = new console::HistoryDocument(7);
    log_ = new console::TrafficLogDocument;
    historyView_ = new console::ConsoleView(history_);
    logView_ = new console::ConsoleView(log_);
    watcher_ = new Watcher(*historyView_, *logView_);
    watcher_->SetEntries({{QStringLiteral("gold"), false, false, false},
                          {QStringLiteral("oil"), false, true, true},
                          {QStringLiteral("(unclosed"), true, false, true}});
}

void TestWatcher::cleanup()
{
    delete watcher_;
    delete historyView_;
    delete logView_;
    delete history_;
    delete log_;
}

void TestWatcher::marksTheBulletinAndItsMatches()
{
    QCOMPARE(watcher_->Entries().size(), 2);
    Bulletin("GOLD up, oil down\r\nboiling gold");
    QCOMPARE(MarksOf(*historyView_), QStringList({"0:*", "0:0+4", "0:9+3", "1:*", "1:8+4"}));
    Bulletin("nothing here");
    QCOMPARE(MarksOf(*historyView_).size(), 5);
}

void TestWatcher::marksMoveDownAsBulletinsArrive()
{
    Bulletin("gold");
    Bulletin("quiet\r\ntwo lines");
    QCOMPARE(MarksOf(*historyView_), QStringList({"3:*", "3:0+4"}));
    Bulletin("oil");
    QCOMPARE(MarksOf(*historyView_), QStringList({"0:*", "0:0+3", "5:*", "5:0+4"}));
}

void TestWatcher::marksGoWithTheBulletinTrimmedAway()
{
    Bulletin("gold first");
    Bulletin("second");
    Bulletin("third");
    QCOMPARE(MarksOf(*historyView_), QStringList({"4:*", "4:0+4"}));
    // The oldest goes: its line's id is now the empty last line's, which is no bulletin.
    Bulletin("fourth");
    QCOMPARE(historyView_->Lines().Line(historyView_->Lines().ShownLines() - 1), std::string());
    QCOMPARE(MarksOf(*historyView_), QStringList());
    Bulletin("gold again");
    QCOMPARE(MarksOf(*historyView_), QStringList({"0:*", "0:0+4"}));
}

void TestWatcher::marksFollowTheOperatorsEdits()
{
    Bulletin("the gold rush");
    // A line typed above it moves it down; text typed before the match moves it along.
    history_->Edit({0, 0}, {0, 0}, "typed\r\n");
    QCOMPARE(MarksOf(*historyView_), QStringList({"1:*", "1:4+4"}));
    history_->Edit({1, 0}, {1, 0}, ">> ");
    QCOMPARE(MarksOf(*historyView_), QStringList({"1:*", "1:7+4"}));
    // An edit inside the match takes its mark: it no longer holds what was found.
    history_->Edit({1, 8}, {1, 9}, "O");
    QCOMPARE(MarksOf(*historyView_), QStringList({"1:*"}));
    history_->SetText("all new");
    QCOMPARE(MarksOf(*historyView_), QStringList());
}

void TestWatcher::logEntriesOnlyForEntriesThatAskForThem()
{
    log_->Append("gold is a bulletin's word here", 1);
    QCOMPARE(MarksOf(*logView_), QStringList());
    log_->Append("crude oil\r\nsoil oil", 1);
    QCOMPARE(MarksOf(*logView_), QStringList({"1:*", "1:6+3", "2:*", "2:5+3"}));
}

void TestWatcher::logMarksGoWithTrimmedLines()
{
    log_->Append("oil", 1);
    for (int i = 0; i <= logmodel::LogLines::TrimThreshold; ++i)
        log_->Append("filler", 1);
    QVERIFY(MarksOf(*logView_).isEmpty());
    log_->Append("oil", 1);
    QCOMPARE(MarksOf(*logView_).size(), 2);
}

void TestWatcher::countsAndTellsOncePerBulletin()
{
    QSignalSpy matched(watcher_, &Watcher::matched);
    QSignalSpy alerted(watcher_, &Watcher::alerted);
    QSignalSpy counted(watcher_, &Watcher::alertCountChanged);
    Bulletin("gold & oil\x01");
    Bulletin("nothing");
    log_->Append("oil", 1);
    QCOMPARE(watcher_->AlertCount(), 2);
    QCOMPARE(matched.size(), 3);
    QCOMPARE(alerted.size(), 2);
    // The text as the view shows it, control characters as their symbols, without the breaks that end it.
    QCOMPARE(alerted[0][1].toString(), QStringLiteral("gold & oil\u2401"));
    QCOMPARE(alerted[0][0].value<WatchEntry>().text, QStringLiteral("gold"));
    QCOMPARE(matched[1][0].value<WatchEntry>().text, QStringLiteral("oil"));
    QCOMPARE(alerted[1][2].toBool(), true);
    watcher_->ResetAlerts();
    QCOMPARE(watcher_->AlertCount(), 0);
    QCOMPARE(counted.size(), 3);
    QCOMPARE(counted.last()[0].toInt(), 0);
}

QTEST_MAIN(TestWatcher)
#include "tst_watcher.moc"
