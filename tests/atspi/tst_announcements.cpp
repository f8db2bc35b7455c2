// What the window says to assistive technology on its own: announcements of bulletins and log lines, in
// order or summed, and the menus' items and the window's activation. Observed where Qt sends them, on a
// desktop whose accessibility bus is up; the update handler takes each event before the bridge would.

#include "tests/app/WindowFixture.h"
#include "tests/atspi/RecordedEvents.h"
#include "widgets/Announcement.h"
#include "widgets/Announcer.h"

#include "app/FeedSession.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <string>
#include <vector>

namespace {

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

} // namespace

class AnnouncementsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { recorded.clear(); }
    void bulletinsAreAnnouncedWhenChosen();
    void announcementsFollowInOrderOrAreSummed_data();
    void announcementsFollowInOrderOrAreSummed();
    void atOnceGoesAheadOfWhatWaits();
    void contextMenusLeaveTheWindowActive();
};

void AnnouncementsTest::initTestCase()
{
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's AT-SPI bridge did not come up", 10000);
    QAccessible::installUpdateHandler(&Record);
}

void AnnouncementsTest::bulletinsAreAnnouncedWhenChosen()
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

void AnnouncementsTest::announcementsFollowInOrderOrAreSummed_data()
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

void AnnouncementsTest::announcementsFollowInOrderOrAreSummed()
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

void AnnouncementsTest::atOnceGoesAheadOfWhatWaits()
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

    // Alerts in a burst: the first at once, those that came while it was said as one after it.
    QTest::qWait(int(announcer.SpeakingTime(QStringLiteral("watch word")).count()) + 50);
    recorded.clear();
    for (const char* message : {"alert one", "alert two", "alert three"})
        announcer.AnnounceAtOnce(QString::fromLatin1(message));
    QCOMPARE(announcer.Message(), QStringLiteral("alert one"));
    QTRY_COMPARE(announcer.Message(), QStringLiteral("2 alerts; the latest: alert three"));
    QTest::qWait(100);
    QCOMPARE(Announced(), (QStringList{QStringLiteral("alert one"), QStringLiteral("2 alerts; the latest: alert three")}));
}

void AnnouncementsTest::contextMenusLeaveTheWindowActive()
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

QTEST_MAIN(AnnouncementsTest)
#include "tst_announcements.moc"
