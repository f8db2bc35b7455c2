// What the watcher does with what the window adds to the history and the log: the lines and matches it
// marks in their documents, how the marks follow their lines as bulletins arrive, the history trims and
// the operator edits, what it counts and tells, and that whoever listens to a document finds its marks
// and matches in step, whatever the order it was connected in and whether a view is there or not.

#include "console/ConsoleView.h"
#include "console/HistoryDocument.h"
#include "console/TrafficLogDocument.h"
#include "watch/Watcher.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using watch::WatchEntry;
using watch::Watcher;

namespace {

// The marks by line index as "line:*" for a whole line and "line:column+length" for a stretch.
QStringList MarksOf(const console::ConsoleDocument& document)
{
    QStringList shown;
    for (const logmodel::LineMark& mark : document.Marks().Marks()) {
        const auto line = mark.lineId - document.Lines().FirstLineId();
        shown.append(mark.wholeLine ? QStringLiteral("%1:*").arg(line)
                                    : QStringLiteral("%1:%2+%3").arg(line).arg(mark.column).arg(mark.length));
    }
    return shown;
}

// The matches by line index as "line:column".
QStringList MatchesOf(const console::ConsoleDocument& document)
{
    QStringList shown;
    for (const logmodel::LineMatch& match : document.Find().Matches())
        shown.append(
            QStringLiteral("%1:%2").arg(match.lineId - document.Lines().FirstLineId()).arg(match.column));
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
    void regularExpressionsSeeTheTextAsTheViewShowsIt_data();
    void regularExpressionsSeeTheTextAsTheViewShowsIt();
    void listenersConnectedFirstFindMarksAndMatchesInStep();
    void aViewMadeLaterShowsTheMarksMadeBefore();

private:
    // As the window adds them: the bulletin with its line break and an empty line, then the watcher.
    void Bulletin(const char* text)
    {
        const std::string entry = std::string(text) + "\r\n\r\n";
        watcher_->BulletinAdded(entry, history_->InsertAtTop(entry, 1));
    }
    void LogEntry(const std::string& text) { watcher_->LogEntryAdded(text, log_->Append(text, 1)); }

    std::unique_ptr<console::HistoryDocument> history_;
    std::unique_ptr<console::TrafficLogDocument> log_;
    std::unique_ptr<Watcher> watcher_;
};

void TestWatcher::init()
{
    // Room for three bulletins of one line and their empty lines. No view: the watcher needs none.
    history_ = std::make_unique<console::HistoryDocument>(7);
    log_ = std::make_unique<console::TrafficLogDocument>();
    watcher_ = std::make_unique<Watcher>(*history_, *log_);
    watcher_->SetEntries({{QStringLiteral("gold"), false, false, false},
                          {QStringLiteral("oil"), false, true, true},
                          {QStringLiteral("(unclosed"), true, false, true}});
}

void TestWatcher::cleanup()
{
    watcher_.reset();
    history_.reset();
    log_.reset();
}

void TestWatcher::marksTheBulletinAndItsMatches()
{
    QCOMPARE(watcher_->Entries().size(), 2);
    Bulletin("GOLD up, oil down\r\nboiling gold");
    QCOMPARE(MarksOf(*history_), QStringList({"0:*", "0:0+4", "0:9+3", "1:*", "1:8+4"}));
    Bulletin("nothing here");
    QCOMPARE(MarksOf(*history_).size(), 5);
}

void TestWatcher::marksMoveDownAsBulletinsArrive()
{
    Bulletin("gold");
    Bulletin("quiet\r\ntwo lines");
    QCOMPARE(MarksOf(*history_), QStringList({"3:*", "3:0+4"}));
    Bulletin("oil");
    QCOMPARE(MarksOf(*history_), QStringList({"0:*", "0:0+3", "5:*", "5:0+4"}));
}

void TestWatcher::marksGoWithTheBulletinTrimmedAway()
{
    Bulletin("gold first");
    Bulletin("second");
    Bulletin("third");
    QCOMPARE(MarksOf(*history_), QStringList({"4:*", "4:0+4"}));
    // The oldest goes: its line's id is now the empty last line's, which is no bulletin.
    Bulletin("fourth");
    QCOMPARE(history_->Lines().Line(history_->Lines().ShownLines() - 1), std::string());
    QCOMPARE(MarksOf(*history_), QStringList());
    Bulletin("gold again");
    QCOMPARE(MarksOf(*history_), QStringList({"0:*", "0:0+4"}));
}

void TestWatcher::marksFollowTheOperatorsEdits()
{
    Bulletin("the gold rush");
    // A line typed above it moves it down; text typed before the match moves it along.
    history_->Edit({0, 0}, {0, 0}, "typed\r\n");
    QCOMPARE(MarksOf(*history_), QStringList({"1:*", "1:4+4"}));
    history_->Edit({1, 0}, {1, 0}, ">> ");
    QCOMPARE(MarksOf(*history_), QStringList({"1:*", "1:7+4"}));
    // An edit inside the match takes its mark: it no longer holds what was found.
    history_->Edit({1, 8}, {1, 9}, "O");
    QCOMPARE(MarksOf(*history_), QStringList({"1:*"}));
    history_->SetText("all new");
    QCOMPARE(MarksOf(*history_), QStringList());
}

void TestWatcher::logEntriesOnlyForEntriesThatAskForThem()
{
    LogEntry("gold is a bulletin's word here");
    QCOMPARE(MarksOf(*log_), QStringList());
    LogEntry("crude oil\r\nsoil oil");
    QCOMPARE(MarksOf(*log_), QStringList({"1:*", "1:6+3", "2:*", "2:5+3"}));
}

void TestWatcher::logMarksGoWithTrimmedLines()
{
    LogEntry("oil");
    for (int i = 0; i <= logmodel::LogLines::TrimThreshold; ++i)
        LogEntry("filler");
    QVERIFY(MarksOf(*log_).isEmpty());
    LogEntry("oil");
    QCOMPARE(MarksOf(*log_).size(), 2);
}

void TestWatcher::countsAndTellsOncePerBulletin()
{
    QSignalSpy matched(watcher_.get(), &Watcher::matched);
    QSignalSpy alerted(watcher_.get(), &Watcher::alerted);
    QSignalSpy counted(watcher_.get(), &Watcher::alertCountChanged);
    Bulletin("gold & oil\x01");
    Bulletin("nothing");
    LogEntry("oil");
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

void TestWatcher::regularExpressionsSeeTheTextAsTheViewShowsIt_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("logEntry");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("marks");

    // Each line break one LF, whichever the feed sent; a match over a break marked on each line.
    QTest::newRow("CR LF") << QByteArray("gold\r\nup") << false << QStringLiteral("gold\\nup")
                           << QStringList{"0:*", "0:0+4", "1:*", "1:0+2"};
    QTest::newRow("a lone CR") << QByteArray("gold\rup") << false << QStringLiteral("gold\\nup")
                               << QStringList{"0:*", "0:0+4", "1:*", "1:0+2"};
    QTest::newRow("no CR left") << QByteArray("gold\r\nup") << false << QStringLiteral("\\r")
                                << QStringList{};
    // The break that ends the entry is in its text, though no mark is laid on it.
    QTest::newRow("a bulletin's end")
        << QByteArray("gold up") << false << QStringLiteral("up\\W") << QStringList{"0:*", "0:5+2"};
    QTest::newRow("a log entry's end")
        << QByteArray("crude oil") << true << QStringLiteral("oil\\W") << QStringList{"0:*", "0:6+3"};
}

void TestWatcher::regularExpressionsSeeTheTextAsTheViewShowsIt()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, logEntry);
    QFETCH(QString, pattern);
    QFETCH(QStringList, marks);
    watcher_->SetEntries({{pattern, true, false, true}});
    if (logEntry)
        LogEntry(entry.toStdString());
    else
        Bulletin(entry.constData());
    QCOMPARE(MarksOf(logEntry ? static_cast<console::ConsoleDocument&>(*log_) : *history_), marks);
}

void TestWatcher::listenersConnectedFirstFindMarksAndMatchesInStep()
{
    // Connected before any view is made, so told of each change before the view is.
    QStringList marksSeen;
    QStringList matchesSeen;
    const QObject listener;
    connect(history_.get(), &console::ConsoleDocument::changed, &listener, [&](const logmodel::LogChange&) {
        marksSeen = MarksOf(*history_);
        matchesSeen = MatchesOf(*history_);
    });
    const console::ConsoleView view(history_.get());
    history_->SetFindPattern("gold", false);
    Bulletin("the gold rush");
    QCOMPARE(matchesSeen, QStringList({"0:4"}));
    // While an edit is told, the marks and the match have moved with the text already: a line typed
    // above, then text typed before the match.
    history_->Edit({0, 0}, {0, 0}, "typed\r\n");
    QCOMPARE(marksSeen, QStringList({"1:*", "1:4+4"}));
    QCOMPARE(matchesSeen, QStringList({"1:4"}));
    history_->Edit({1, 0}, {1, 0}, ">> ");
    QCOMPARE(marksSeen, QStringList({"1:*", "1:7+4"}));
    QCOMPARE(matchesSeen, QStringList({"1:7"}));
    QCOMPARE(view.MatchCount(), 1);
}

void TestWatcher::aViewMadeLaterShowsTheMarksMadeBefore()
{
    Bulletin("gold first");
    const std::string unwatched = "second\r\n\r\n";
    const console::EntryLines second = history_->InsertAtTop(unwatched, 1);
    QCOMPARE(MarksOf(*history_), QStringList({"2:*", "2:0+4"}));

    console::ConsoleView view(history_.get());
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, Qt::white);
    view.setPalette(palette);
    view.resize(300, 200);
    // No caret blinking: nothing but the marks is to draw the view anew.
    view.setFocusPolicy(Qt::NoFocus);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int lineHeight = QFontMetrics(view.font()).lineSpacing();
    // A marked line's background right of its text, as the window's backing store has it: pale red on a
    // light view.
    auto marked = [&](int line) {
        const QImage shot = view.screen()->grabWindow(view.winId()).toImage();
        const QPoint at(view.viewport()->width() - 4, 3 + line * lineHeight + lineHeight / 2);
        return shot.pixelColor(view.viewport()->mapTo(&view, at)) == QColor(255, 214, 214);
    };
    QVERIFY(marked(2));
    QVERIFY(!marked(0));

    // Marks laid on lines already shown are drawn at the next frame.
    history_->MarkEntry(second, {});
    QTRY_VERIFY(marked(0));
    QVERIFY(!marked(1));
    QVERIFY(marked(2));
}

QTEST_MAIN(TestWatcher)
#include "tst_watcher.moc"
