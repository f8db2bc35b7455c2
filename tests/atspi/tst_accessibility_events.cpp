// The events assistive technology is sent, observed where Qt sends them: on a desktop whose
// accessibility bus is up, so that Qt's bridge is active (the offscreen platform has none). The update
// handler takes each event before the bridge would.

#include "tests/app/WindowFixture.h"
#include "ticker/Ticker.h"
#include "widgets/Announcement.h"
#include "widgets/Announcer.h"
#include "widgets/ConsoleView.h"
#include "widgets/TrafficLogDocument.h"

#include "app/FeedSession.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

using widgets::ConsoleView;

namespace {

struct Recorded {
    QAccessible::Event type;
    QObject* object;
    int position = -1;
    QString text;
    QAccessible::State changed;
};

std::vector<Recorded> recorded;

void Record(QAccessibleEvent* event)
{
    Recorded entry{event->type(), event->object(), -1, {}, {}};
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        entry.position = inserted->changePosition();
        entry.text = inserted->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        entry.position = removed->changePosition();
        entry.text = removed->textRemoved();
        break;
    }
    case QAccessible::TextCaretMoved:
        entry.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        break;
    case QAccessible::StateChanged:
        entry.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        break;
    case QAccessible::ObjectShow:
        entry.text = event->accessibleInterface()->text(QAccessible::Name);
        break;
    default:
        break;
    }
    recorded.push_back(entry);
}

std::vector<Recorded> Of(const QObject* object, QAccessible::Event type)
{
    std::vector<Recorded> found;
    for (const Recorded& entry : recorded)
        if (entry.object == object && entry.type == type)
            found.push_back(entry);
    return found;
}

// What each announcement said, in the order told: each a notification of its own that starts showing.
QStringList Announced()
{
    QStringList said;
    std::vector<const QObject*> objects;
    for (const Recorded& entry : recorded) {
        if (!qobject_cast<widgets::Announcement*>(entry.object))
            continue;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (entry.type != QAccessible::Announcement)
            continue;
#else
        if (entry.type != QAccessible::ObjectShow)
            continue;
#endif
        if (std::find(objects.begin(), objects.end(), entry.object) != objects.end())
            return {QStringLiteral("<one notification shown twice>")};
        objects.push_back(entry.object);
        said << entry.text;
    }
    return said;
}

// What a reader that keeps a copy of the text makes of the events: the copy must come out as the text.
QString Applied(QString text, const QObject* view)
{
    for (const Recorded& entry : recorded) {
        if (entry.object != view)
            continue;
        if (entry.type == QAccessible::TextInserted) {
            text.insert(entry.position, entry.text);
        } else if (entry.type == QAccessible::TextRemoved) {
            if (text.mid(entry.position, entry.text.size()) != entry.text)
                return QStringLiteral("<removed text that was not there at %1>").arg(entry.position);
            text.remove(entry.position, entry.text.size());
        }
    }
    return text;
}

// A text that takes the log's appends and the history's insertions alike, so one view is told of both.
class EveryChange : public widgets::ConsoleDocument {
public:
    void Append(std::string_view entry) { AppendEntry(entry, core::LogLines::NoTime); }
    void InsertAtTop(std::string_view text) { InsertEntryAtTop(text, core::LogLines::NoTime); }
};

std::string Lines(const char* stem, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(stem) + std::to_string(i) + "\r\n";
    return text;
}

// A view that has shown its first frame, told nothing since.
void Settle(ConsoleView& view)
{
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(2 * widgets::FramePacer::FrameMilliseconds);
    recorded.clear();
}

// A settled view holding `text`, with the keyboard focus, as an operator edits it.
bool SettleFocused(ConsoleView& view, const QString& text)
{
    view.resize(300, 200);
    view.setPlainText(text);
    Settle(view);
    view.activateWindow();
    view.setFocus();
    return QTest::qWaitForWindowActive(&view);
}

using Change = std::function<void(EveryChange&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class AccessibilityEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { recorded.clear(); }
    void programChangesAreToldOncePerFrame_data();
    void programChangesAreToldOncePerFrame();
    void operatorEditsAreToldAtOnce();
    void caretAndSelectionMovesAreTold();
    void bulletinsAreAnnouncedWhenChosen();
    void announcementsFollowInOrderOrAreSummed_data();
    void announcementsFollowInOrderOrAreSummed();
    void atOnceGoesAheadOfWhatWaits();
    void tickerTellsWhenItStopsMoving();
    void contextMenusLeaveTheWindowActive();
};

void AccessibilityEventsTest::initTestCase()
{
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's AT-SPI bridge did not come up", 10000);
    QAccessible::installUpdateHandler(&Record);
}

void AccessibilityEventsTest::programChangesAreToldOncePerFrame_data()
{
    QTest::addColumn<std::string>("start");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("inserts");
    QTest::addColumn<int>("removes");
    const int cap = core::LogLines::TrimThreshold;
    const Change fiveAppends = [](EveryChange& text) {
        for (int i = 0; i < 5; ++i)
            text.Append("entry " + std::to_string(i));
    };
    QTest::newRow("appends") << Lines("old ", 3) << fiveAppends << 1 << 0;
    QTest::newRow("appends to typed text") << std::string("typed") << fiveAppends << 1 << 0;
    QTest::newRow("appends at the cap trim the top") << Lines("old ", cap) << fiveAppends << 1 << 1;
    QTest::newRow("a multi-line entry past the cap")
        << Lines("old ", cap + 2) << Change([](EveryChange& text) { text.Append("a\r\nb\r\nc"); }) << 1 << 1;
    QTest::newRow("more than the cap in one frame") << Lines("old ", cap) << Change([cap](EveryChange& text) {
        for (int i = 0; i < cap + 7; ++i)
            text.Append("new " + std::to_string(i));
    }) << 1 << 1;
    QTest::newRow("insertions at the top") << std::string() << Change([](EveryChange& text) {
        for (const char* bulletin : {"one\r\n\r\n", "two\r\n\r\n", "three\r\n\r\n"})
            text.InsertAtTop(bulletin);
    }) << 1 << 0;
    QTest::newRow("insertions at the top of a text") << Lines("old ", 40) << Change([](EveryChange& text) {
        text.InsertAtTop("x\r\n");
        text.InsertAtTop("y");
    }) << 1 << 0;
    // Not one stretch: what was gathered is told before the next change.
    QTest::newRow("an append after an insertion at the top")
        << Lines("old ", 3) << Change([](EveryChange& text) {
               text.InsertAtTop("top\r\n");
               text.Append("bottom");
           })
        << 2 << 0;
}

void AccessibilityEventsTest::programChangesAreToldOncePerFrame()
{
    QFETCH(std::string, start);
    QFETCH(Change, change);
    QFETCH(int, inserts);
    QFETCH(int, removes);
    EveryChange text;
    ConsoleView view(&text);
    view.resize(300, 200);
    view.setPlainText(QString::fromStdString(start));
    Settle(view);
    const QString before = view.toPlainText();

    change(text);
    // Told at the frame, not at each change.
    QTRY_VERIFY(!Of(&view, QAccessible::TextInserted).empty());
    QTest::qWait(2 * widgets::FramePacer::FrameMilliseconds);
    QCOMPARE(int(Of(&view, QAccessible::TextInserted).size()), inserts);
    QCOMPARE(int(Of(&view, QAccessible::TextRemoved).size()), removes);
    QCOMPARE(Applied(before, &view), view.toPlainText());
    // Where the caret ended up, once.
    const std::vector<Recorded> carets = Of(&view, QAccessible::TextCaretMoved);
    QVERIFY(!carets.empty());
    QCOMPARE(carets.back().position,
             QAccessible::queryAccessibleInterface(&view)->textInterface()->cursorPosition());
    QVERIFY(int(carets.size()) <= inserts);
}

void AccessibilityEventsTest::operatorEditsAreToldAtOnce()
{
    widgets::TrafficLogDocument text;
    ConsoleView view(&text);
    QVERIFY(SettleFocused(view, QStringLiteral("hello world")));
    const QString before = view.toPlainText();

    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClicks(&view, QStringLiteral("!?"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Delete);
    // No frame has passed: each was told as it happened.
    QCOMPARE(int(Of(&view, QAccessible::TextInserted).size()), 2);
    QCOMPARE(int(Of(&view, QAccessible::TextRemoved).size()), 2);
    QCOMPARE(Applied(before, &view), QStringLiteral("ello world!"));
    QCOMPARE(Of(&view, QAccessible::TextCaretMoved).back().position, 0);

    // Through the editable-text interface as well.
    recorded.clear();
    QAccessible::queryAccessibleInterface(&view)->editableTextInterface()->replaceText(
        0, 4, QStringLiteral("Jell"));
    QCOMPARE(Applied(QStringLiteral("ello world!"), &view), QStringLiteral("Jell world!"));
}

void AccessibilityEventsTest::caretAndSelectionMovesAreTold()
{
    widgets::TrafficLogDocument text;
    ConsoleView view(&text);
    QVERIFY(SettleFocused(view, QStringLiteral("one\ntwo")));
    recorded.clear();
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(Of(&view, QAccessible::TextCaretMoved).back().position, 4);
    QVERIFY(Of(&view, QAccessible::TextSelectionChanged).empty());
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(Of(&view, QAccessible::TextSelectionChanged).size(), std::size_t(1));
    QTest::keyClick(&view, Qt::Key_Right);
    QCOMPARE(Of(&view, QAccessible::TextSelectionChanged).size(), std::size_t(2));
    QCOMPARE(Of(&view, QAccessible::TextCaretMoved).back().position, 6);
}

void AccessibilityEventsTest::bulletinsAreAnnouncedWhenChosen()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    auto* announcer = fixture.form().findChild<widgets::Announcer*>();
    auto* announce = fixture.form().findChild<QAction*>(QStringLiteral("AnnounceBulletins"));
    QVERIFY(announcer);
    QVERIFY(announce);
    QVERIFY(fixture.Start());
    QTest::qWait(2 * widgets::FramePacer::FrameMilliseconds);
    recorded.clear();

    // Off by default: the history tells of its new text, nobody is told the bulletin.
    QVERIFY(fixture.Deliver("/M80 first /Q04 quiet"));
    QTRY_VERIFY(!Of(ui.history, QAccessible::TextInserted).empty());
    QVERIFY(Announced().isEmpty());

    announce->trigger();
    QVERIFY(fixture.Deliver("/M80 second /Q04 storm"));
    QCOMPARE(Announced(), QStringList{QStringLiteral("KivoNews0: second+++storm")});
    const auto told = std::find_if(recorded.begin(), recorded.end(), [](const Recorded& entry) {
        return qobject_cast<widgets::Announcement*>(entry.object) != nullptr;
    });
    QVERIFY(told != recorded.end());
    auto* said = static_cast<widgets::Announcement*>(told->object);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(said);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("KivoNews0: second+++storm"));
    QCOMPARE(accessible->parent()->object(), &fixture.form());
    // The history itself still tells of its new text at the frame.
    QTRY_COMPARE(Of(ui.history, QAccessible::TextInserted).size(), std::size_t(2));
    QCOMPARE(Of(ui.history, QAccessible::TextInserted).back().position, 0);
}

void AccessibilityEventsTest::announcementsFollowInOrderOrAreSummed_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<QStringList>("said");
    const QStringList five{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                           QStringLiteral("four"), QStringLiteral("five")};
    QStringList bulletins;
    for (const QString& word : five)
        bulletins << QStringLiteral("/M80 ") + word + QStringLiteral(" /Q04 news");
    const auto bulletin = [](const char* word) { return QStringLiteral("KivoNews0: %1+++news").arg(word); };
    // The first is said at once; those that come while it is said wait, up to MaxWaiting of them.
    QTest::newRow("three bulletins: each in order")
        << QStringLiteral("AnnounceBulletins") << bulletins.mid(0, 3)
        << QStringList{bulletin("one"), bulletin("two"), bulletin("three")};
    QTest::newRow("five bulletins: the first, then the rest summed")
        << QStringLiteral("AnnounceBulletins") << bulletins
        << QStringList{bulletin("one"), QStringLiteral("4 new bulletins; the latest: ") + bulletin("five")};
    QStringList logged;
    for (const QString& word : five)
        logged << QString::fromStdString(LoggedDatagram("line " + word.toStdString()));
    QTest::newRow("three log lines") << QStringLiteral("AnnounceLogLines") << logged.mid(0, 3)
                                     << QStringList{QStringLiteral("line one"), QStringLiteral("line two"),
                                                    QStringLiteral("line three")};
    QTest::newRow("five log lines") << QStringLiteral("AnnounceLogLines") << logged
                                    << QStringList{QStringLiteral("line one"),
                                                   QStringLiteral("4 new log lines; the latest: line five")};
    QTest::newRow("one entry of three lines, empty ones unsaid")
        << QStringLiteral("AnnounceLogLines")
        << QStringList{QString::fromStdString(LoggedDatagram("a\r\n\r\nb\r\nc"))}
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("log lines unsaid while only bulletins are chosen")
        << QStringLiteral("AnnounceBulletins") << logged.mid(0, 2) << QStringList{};
}

void AccessibilityEventsTest::announcementsFollowInOrderOrAreSummed()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, datagrams);
    QFETCH(QStringList, said);
    WindowFixture fixture;
    auto* announcer = fixture.form().findChild<widgets::Announcer*>();
    announcer->SetSpeechRate(1000);
    fixture.form().findChild<QAction*>(choice)->trigger();
    QVERIFY(fixture.Start());
    recorded.clear();

    // One burst, sent before the first can have been said.
    QSignalSpy read(&fixture.form().Session(), &app::FeedSession::echoChanged);
    for (const QString& datagram : datagrams)
        QVERIFY(fixture.Send(datagram.toStdString()));
    QTRY_COMPARE(read.size(), datagrams.size());
    QTRY_VERIFY(announcer->Waiting().isEmpty());
    QTest::qWait(100);
    QCOMPARE(Announced(), said);
}

void AccessibilityEventsTest::atOnceGoesAheadOfWhatWaits()
{
    QWidget window;
    widgets::Announcer announcer(&window);
    announcer.SetSpeechRate(1000);
    recorded.clear();
    const QString kind = QStringLiteral("new things");
    for (const char* message : {"first", "second", "third"})
        announcer.Announce(QString::fromLatin1(message), kind);
    announcer.AnnounceAtOnce(QStringLiteral("watch word"));
    QCOMPARE(announcer.Message(), QStringLiteral("watch word"));
    QCOMPARE(announcer.Waiting(), (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
    // Past MaxWaiting of a kind, what waits of it becomes one, in the place of the first.
    for (const char* message : {"fourth", "fifth", "sixth"})
        announcer.Announce(QString::fromLatin1(message), kind);
    QCOMPARE(announcer.Waiting(), QStringList{QStringLiteral("5 new things; the latest: sixth")});
    announcer.Announce(QStringLiteral("other"), QStringLiteral("others"));
    announcer.Announce(QStringLiteral("seventh"), kind);
    QCOMPARE(announcer.Waiting(),
             (QStringList{QStringLiteral("6 new things; the latest: seventh"), QStringLiteral("other")}));
    QTRY_VERIFY(announcer.Waiting().isEmpty());
    QTest::qWait(100);
    QCOMPARE(Announced(),
             (QStringList{QStringLiteral("first"), QStringLiteral("watch word"),
                          QStringLiteral("6 new things; the latest: seventh"), QStringLiteral("other")}));
    // Bounded: only the last few notifications are kept for readers that ask after them.
    QVERIFY(announcer.findChildren<widgets::Announcement*>().size() <= widgets::Announcer::Kept);
}

void AccessibilityEventsTest::tickerTellsWhenItStopsMoving()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    QTRY_VERIFY(ui.ticker->Moving());
    recorded.clear();
    QTest::keyClick(&fixture.form(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(ui.ticker->Paused());
    std::vector<Recorded> changes = Of(ui.ticker, QAccessible::StateChanged);
    QCOMPARE(changes.size(), std::size_t(1));
    QVERIFY(changes.front().changed.marqueed);
    QVERIFY(!QAccessible::queryAccessibleInterface(ui.ticker)->state().marqueed);
    QTest::keyClick(&fixture.form(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Of(ui.ticker, QAccessible::StateChanged).size(), std::size_t(2));
    QVERIFY(QAccessible::queryAccessibleInterface(ui.ticker)->state().marqueed);
}

void AccessibilityEventsTest::contextMenusLeaveTheWindowActive()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    auto* announce = fixture.form().findChild<QAction*>(QStringLiteral("AnnounceBulletins"));
    ui.trafficLog->setFocus();
    QTest::qWait(100);
    recorded.clear();

    // Twice: the second menu shows the same actions as the first.
    for (int round = 0; round < 2; ++round) {
        // What a reader finds of the announce choice while the menu shows.
        bool found = false;
        bool valid = false;
        QAccessible::State state;
        QTimer::singleShot(300, ui.trafficLog, [&, announce] {
            QAccessibleInterface* menu =
                QAccessible::queryAccessibleInterface(QApplication::activePopupWidget());
            for (int i = 0; menu && i < menu->childCount(); ++i) {
                if (QAccessibleInterface* item = menu->child(i); item->object() == announce) {
                    found = true;
                    valid = item->isValid();
                    state = item->state();
                }
            }
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        });
        QContextMenuEvent opened(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                 ui.trafficLog->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(ui.trafficLog, &opened);
        QVERIFY(found);
        QVERIFY(valid);
        QVERIFY(state.checkable);
        QVERIFY(!state.checked);
        QTest::qWait(200);
    }
    QVERIFY(fixture.form().isActiveWindow());
    for (const Recorded& entry : Of(&fixture.form(), QAccessible::StateChanged))
        QVERIFY2(!entry.changed.active, "the window told of its activation again");
}

QTEST_MAIN(AccessibilityEventsTest)
#include "tst_accessibility_events.moc"
