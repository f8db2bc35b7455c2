// The events assistive technology is sent, observed where Qt sends them: on a desktop whose
// accessibility bus is up, so that Qt's bridge is active (the offscreen platform has none). The update
// handler takes each event before the bridge would.

#include "console/ConsoleView.h"
#include "console/TrafficLogDocument.h"
#include "tests/app/WindowFixture.h"
#include "tests/atspi/RecordedEvents.h"
#include "ticker/Ticker.h"

#include <QAccessible>
#include <QAction>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using console::ConsoleView;

namespace {

// What a reader that keeps a copy of the text makes of the events: the copy must come out as the text.
QString Applied(QString text, const QObject* view)
{
    // Replayed in order of arrival, since each position refers to the text as the earlier events
    // left it.
    for (const Recorded& entry : recorded) {
        if (entry.object != view)
            continue;
        if (entry.type == QAccessible::TextInserted) {
            text.insert(entry.position, entry.text);
        } else if (entry.type == QAccessible::TextRemoved) {
            // A removal must match the copy before it is applied. Otherwise the message returned
            // here takes the place of the text, so the caller's comparison fails and shows the
            // position.
            if (text.mid(entry.position, entry.text.size()) != entry.text)
                return QStringLiteral("<removed text that was not there at %1>").arg(entry.position);
            text.remove(entry.position, entry.text.size());
        }
    }
    return text;
}

// A text that takes the log's appends and the history's insertions alike, so one view is told of both.
class EveryChange : public console::ConsoleDocument {
public:
    void Append(std::string_view entry) { AppendEntry(entry, logmodel::LogLines::NoTime); }
    void InsertAtTop(std::string_view text) { InsertEntryAtTop(text, logmodel::LogLines::NoTime); }
};

// Lines("old ", 3) gives "old 0", "old 1" and "old 2", each ended by CR LF, so the text ends in a
// line break.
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
    // Two frame lengths let a frame that is already pending pass, so its events are cleared below
    // and not counted towards the change under test.
    QTest::qWait(2 * widgets::FramePacer::FrameMilliseconds);
    recorded.clear();
}

// A settled view holding `text`, with the keyboard focus, as an operator edits it.
bool SettleFocused(ConsoleView& view, const QString& text)
{
    view.resize(300, 200);
    view.setPlainText(text);
    Settle(view);
    // Activation and focus come after Settle has cleared the list, so whatever events they raise
    // stay in it.
    view.activateWindow();
    view.setFocus();
    return QTest::qWaitForWindowActive(&view);
}

using Change = std::function<void(EveryChange&)>;

} // namespace

// Makes Change a meta-type, which the typed data columns and QFETCH work through.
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
    void tickerTellsWhenItStopsMoving();
};
void AccessibilityEventsTest::initTestCase()
{
    // The bridge comes up asynchronously, hence the wait. Qt discards accessibility updates while
    // it is inactive, so a handler installed without this would record nothing.
    QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt's AT-SPI bridge did not come up", 10000);
    QAccessible::installUpdateHandler(&Record);
}

void AccessibilityEventsTest::programChangesAreToldOncePerFrame_data()
{
    QTest::addColumn<std::string>("start");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("inserts");
    QTest::addColumn<int>("removes");
    const int cap = logmodel::LogLines::TrimThreshold;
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
    // Declared before the view, which is given its address, so that it is destroyed after the
    // view.
    EveryChange text;
    ConsoleView view(&text);
    view.resize(300, 200);
    view.setPlainText(QString::fromStdString(start));
    Settle(view);
    // The replay starts from this text, so it is taken once the list is empty and before the first
    // change.
    const QString before = view.toPlainText();

    change(text);
    // Told at the frame, not at each change.
    QTRY_VERIFY(!Of(&view, QAccessible::TextInserted).empty());
    // Waits on after the first insertion, so that a surplus event told in a later frame is counted
    // too.
    QTest::qWait(2 * widgets::FramePacer::FrameMilliseconds);
    QCOMPARE(int(Of(&view, QAccessible::TextInserted).size()), inserts);
    QCOMPARE(int(Of(&view, QAccessible::TextRemoved).size()), removes);
    // The counts say nothing of positions or contents; the replay checks both.
    QCOMPARE(Applied(before, &view), view.toPlainText());
    // Where the caret ended up, once.
    const std::vector<Recorded> carets = Of(&view, QAccessible::TextCaretMoved);
    QVERIFY(!carets.empty());
    QCOMPARE(carets.back().position,
             QAccessible::queryAccessibleInterface(&view)->textInterface()->cursorPosition());
    // A row with one insertion allows a single caret move; the row with two allows up to two.
    QVERIFY(int(carets.size()) <= inserts);
}

void AccessibilityEventsTest::operatorEditsAreToldAtOnce()
{
    console::TrafficLogDocument text;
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
    console::TrafficLogDocument text;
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

void AccessibilityEventsTest::tickerTellsWhenItStopsMoving()
{
    WindowFixture fixture;
    const WindowControls& ui = fixture.ui();
    // The key toggles, so the ticker has to be moving first for the press below to pause it.
    QTRY_VERIFY(ui.ticker->Moving());
    recorded.clear();
    QTest::keyClick(&fixture.form(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(ui.ticker->Paused());
    std::vector<Recorded> changes = Of(ui.ticker, QAccessible::StateChanged);
    QCOMPARE(changes.size(), std::size_t(1));
    // The flag is set because marqueed flipped, although the ticker has just stopped; the state
    // now in force is read from the interface.
    QVERIFY(changes.front().changed.marqueed);
    QVERIFY(!QAccessible::queryAccessibleInterface(ui.ticker)->state().marqueed);
    QTest::keyClick(&fixture.form(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    // The list was not cleared after the pause, so two is the pause and the resume together.
    QCOMPARE(Of(ui.ticker, QAccessible::StateChanged).size(), std::size_t(2));
    QVERIFY(QAccessible::queryAccessibleInterface(ui.ticker)->state().marqueed);
}

QTEST_MAIN(AccessibilityEventsTest)
#include "tst_accessibility_events.moc"
