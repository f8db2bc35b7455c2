// Every command of the real window, found as the operator finds it: in the context menus of the log, the
// history, the port box, the ticker and the search results, among the controls of the window, its status
// bar, its find bar and every dialog and window it opens. Each is made to throw through the window's
// handler guard; the standard error box shows the exception's text as plain text over the window, and the
// window goes on handling datagrams.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/StatusSection.h"
#include "tests/app/WindowFixture.h"
#include "ticker/Ticker.h"
#include "widgets/Handler.h"
#include "widgets/SplitterHandle.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// Feed-like text with markup in it, which the box must show as it is.
const std::string kThrown = "<b>KivoNews</b> & co: the handler failed";

enum class Menu { Log, History, PortBox, Ticker, SearchResults };
// Where the operator finds controls: the window itself (idle, or listening), its find bar, and the dialogs
// and windows it opens.
enum class Place {
    IdleWindow,
    ListeningWindow,
    FindBar,
    SearchWindow,
    RecentNotices,
    ListenAddress,
    WatchWords,
    WatchEntry
};

// Controls that only hold a choice, which the command beside them reads: nothing runs when they change.
const QStringList kChoicesOnly = {
    QStringLiteral("matchCase"),    QStringLiteral("wholeWords"),      QStringLiteral("kindLog"),
    QStringLiteral("kindBulletin"), QStringLiteral("kindRaw"),         QStringLiteral("from"),
    QStringLiteral("to"),           QStringLiteral("watchLogEntries"),
};

QString Plain(QString text)
{
    return text.remove(u'&');
}

// Makes the next handler run under the window's guard throw, as a fault deep inside it would.
class Fault {
public:
    explicit Fault(app::MainWindow& form) : guard_(form.findChild<widgets::HandlerGuard*>())
    {
        if (!guard_)
            return;
        guard_->SetProbe([this] {
            if (!std::exchange(armed_, false))
                return;
            fired_ = true;
            throw std::runtime_error(kThrown);
        });
    }
    ~Fault()
    {
        if (guard_)
            guard_->SetProbe({});
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

    bool Guarded() const { return guard_ != nullptr; }
    void Arm()
    {
        armed_ = true;
        fired_ = false;
    }
    void Disarm() { armed_ = false; }
    bool Fired() const { return fired_; }

private:
    widgets::HandlerGuard* guard_;
    bool armed_ = false;
    bool fired_ = false;
};

struct ShownBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool overTheWindow = false;
};

QMessageBox* OpenBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The error box that came up, read and closed; nothing when none came within a generous while.
std::optional<ShownBox> TakeBox(const QWidget& window)
{
    if (!QTest::qWaitFor([] { return OpenBox() != nullptr; }, 5000))
        return std::nullopt;
    QMessageBox* box = OpenBox();
    ShownBox shown{box->windowTitle(), box->text(), box->textFormat(), box->icon(), false};
    for (const QWidget* under = box->parentWidget(); under; under = under->parentWidget())
        shown.overTheWindow = shown.overTheWindow || under == &window;
    QPointer<QMessageBox> closing(box);
    box->button(QMessageBox::Ok)->click();
    if (!QTest::qWaitFor([&closing] { return closing.isNull() || !closing->isVisible(); }, 5000))
        qWarning("the error box did not close");
    return shown;
}

// Closes whatever modal dialog a command opened that it should not have, so a fault in the wiring fails
// the test instead of holding it.
class Watchdog {
public:
    Watchdog()
    {
        timer_.setSingleShot(true);
        timer_.setInterval(5000);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !qobject_cast<QMessageBox*>(modal))
                modal->close();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

void WhenModalOpens(std::function<void(QWidget*)> work)
{
    QTimer::singleShot(0, [work] {
        if (QWidget* open = QApplication::activeModalWidget())
            work(open);
    });
}

// Opens `place` as the operator does, runs `work` on it, and closes it again.
void InPlace(WindowFixture& fixture, Place place, const std::function<void(QWidget*)>& work)
{
    app::MainWindow& form = fixture.form();
    const auto modal = [&work](QWidget* dialog) {
        work(dialog);
        QMetaObject::invokeMethod(dialog, "reject");
    };
    switch (place) {
    case Place::IdleWindow:
        work(&form);
        return;
    case Place::ListeningWindow:
        if (!fixture.Start())
            qWarning("the window does not listen");
        work(&form);
        return;
    case Place::FindBar: {
        console::ConsoleView* log = fixture.ui().trafficLog;
        log->findChild<QAction*>(QStringLiteral("find"))->trigger();
        work(log->findChild<QWidget*>(QStringLiteral("findBar")));
        log->CloseFind();
        return;
    }
    case Place::SearchWindow: {
        WindowAction(form, "searchRecordings")->trigger();
        auto* search = form.findChild<QWidget*>(QStringLiteral("searchWindow"));
        work(search);
        search->close();
        return;
    }
    case Place::RecentNotices: {
        QTest::mouseClick(form.findChild<QLabel*>(QStringLiteral("notice")), Qt::LeftButton);
        auto* notices = form.findChild<QWidget*>(QStringLiteral("recentNotices"));
        work(notices);
        notices->close();
        return;
    }
    case Place::ListenAddress:
        WhenModalOpens(modal);
        WindowAction(form, "listenAddress")->trigger();
        return;
    case Place::WatchWords:
        WhenModalOpens(modal);
        WindowAction(form, "watchWords")->trigger();
        return;
    case Place::WatchEntry:
        WhenModalOpens([&modal](QWidget* list) {
            WhenModalOpens(modal);
            list->findChild<QPushButton*>(QStringLiteral("watchAdd"))->click();
            QMetaObject::invokeMethod(list, "reject");
        });
        WindowAction(form, "watchWords")->trigger();
        return;
    }
}

// What a place's controls let the operator do: press a button, or type into a box and press Enter there.
// In the order the place holds them, which every window made alike holds alike.
QList<QWidget*> Controls(QWidget* place)
{
    QList<QWidget*> controls;
    for (QWidget* control : place->findChildren<QWidget*>()) {
        if (!control->isVisible() || !control->isEnabled() || kChoicesOnly.contains(control->objectName()))
            continue;
        // A window's own: not those of the windows and dialogs it opened.
        if (control->window() != place->window())
            continue;
        const auto* edit = qobject_cast<QLineEdit*>(control);
        if (qobject_cast<QAbstractButton*>(control) || (edit && !edit->isReadOnly()))
            controls << control;
    }
    return controls;
}

QString Describe(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control);
        button && !button->text().isEmpty())
        return Plain(button->text());
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    return control->objectName();
}

void Operate(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    QTest::keyClick(control, Qt::Key_A);
    QTest::keyClick(control, Qt::Key_Return);
}

// The context menu of `menu` as the operator opens it, with `work` run on it while it is open.
void WithMenu(WindowFixture& fixture, Menu menu, const std::function<void(QMenu*)>& work)
{
    const WindowControls& ui = fixture.ui();
    QWidget* target = nullptr;
    switch (menu) {
    case Menu::Log:
        target = ui.trafficLog->viewport();
        break;
    case Menu::History:
        target = ui.history->viewport();
        break;
    case Menu::PortBox:
        target = ui.portEdit;
        break;
    case Menu::Ticker:
        target = ui.ticker;
        break;
    case Menu::SearchResults:
        WindowAction(fixture.form(), "searchRecordings")->trigger();
        target = fixture.form().findChild<QTableView*>(QStringLiteral("results"))->viewport();
        break;
    }
    // Cut and Copy offer themselves only for a selection.
    ui.history->setPlainText(QStringLiteral("a bulletin"));
    ui.trafficLog->SelectAll();
    ui.history->SelectAll();
    QTimer::singleShot(0, [work] {
        if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            work(open);
            if (open->isVisible())
                open->close();
        }
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QCoreApplication::sendEvent(target, &event);
}

// The texts of the actions the window put in `menu`; the port box's standard editing actions are Qt's.
QStringList OwnActions(QMenu* open, Menu menu)
{
    QStringList standard;
    if (menu == Menu::PortBox) {
        QLineEdit plain;
        std::unique_ptr<QMenu> qts(plain.createStandardContextMenu());
        for (const QAction* action : qts->actions())
            standard << action->text();
    }
    QStringList texts;
    for (const QAction* action : open->actions()) {
        if (!action->isSeparator() && action->isVisible() && action->isEnabled() &&
            !standard.contains(action->text()))
            texts << action->text();
    }
    return texts;
}

// The box the armed fault brought up, and the window handling a datagram after it.
void ExpectTheBoxAndGoingOn(WindowFixture& fixture, const Fault& fault, const std::optional<ShownBox>& box)
{
    QVERIFY2(fault.Fired(), "the command ran outside the window's handler guard");
    QVERIFY(box);
    QCOMPARE(box->text, QString::fromStdString(kThrown) + u'.');
    QCOMPARE(box->format, Qt::PlainText);
    QCOMPARE(box->title, app::Title());
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY(box->overTheWindow);

    const WindowControls& ui = fixture.ui();
    if (!ui.stopButton->isEnabled()) {
        ui.portEdit->setText(QString::number(fixture.port()));
        QVERIFY(fixture.Start());
    }
    QVERIFY(fixture.Deliver("after the box"));
    QCOMPARE(ui.echoEdit->text(), QStringLiteral("after the box"));
}

// Gives the window what it shows only once it happened: a notice, a remembered watch entry, and an alert
// of a watched bulletin.
void ShowEverything(WindowFixture& fixture)
{
    fixture.form().findChild<app::StatusSection*>()->ShowNotice(QStringLiteral("a notice"));
    WhenModalOpens([](QWidget* list) {
        WhenModalOpens([](QWidget* entry) {
            entry->findChild<QLineEdit*>(QStringLiteral("watchText"))->setText(QStringLiteral("silver"));
            QMetaObject::invokeMethod(entry, "accept");
        });
        list->findChild<QPushButton*>(QStringLiteral("watchAdd"))->click();
        QMetaObject::invokeMethod(list, "accept");
    });
    WindowAction(fixture.form(), "watchWords")->trigger();
    app::LaunchOptions options;
    options.watchWords = {QStringLiteral("gold")};
    fixture.form().Launch(options);
    if (!fixture.Start() || !fixture.Deliver("/M80 Gold is up"))
        qWarning("the watched bulletin did not come");
    if (!QTest::qWaitFor(
            [&fixture] {
                return fixture.form().findChild<QWidget*>(QStringLiteral("alertCount"))->isVisible();
            },
            5000))
        qWarning("the alert count did not show");
    fixture.ui().stopButton->click();
}

} // namespace

using Operation = std::function<void(WindowFixture&)>;

Q_DECLARE_METATYPE(Menu)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Operation)

class WindowHandlersTest : public QObject {
    Q_OBJECT

private slots:
    void menuCommandsShowTheBoxAndGoOn_data();
    void menuCommandsShowTheBoxAndGoOn();
    void controlsShowTheBoxAndGoOn_data();
    void controlsShowTheBoxAndGoOn();
    void dragsKeysAndClicksShowTheBoxAndGoOn_data();
    void dragsKeysAndClicksShowTheBoxAndGoOn();
};

void WindowHandlersTest::menuCommandsShowTheBoxAndGoOn_data()
{
    QTest::addColumn<Menu>("menu");
    QTest::addColumn<QString>("action");
    const std::pair<Menu, const char*> menus[] = {
        {Menu::Log, "log"},
        {Menu::History, "history"},
        {Menu::PortBox, "port box"},
        {Menu::Ticker, "ticker"},
        {Menu::SearchResults, "search results"},
    };
    for (const auto& [menu, name] : menus) {
        WindowFixture fixture;
        QStringList actions;
        WithMenu(fixture, menu, [&actions, menu = menu](QMenu* open) { actions = OwnActions(open, menu); });
        if (actions.isEmpty())
            qWarning("the %s menu did not open", name);
        for (const QString& action : actions)
            QTest::addRow("%s: %s", name, qPrintable(Plain(action))) << menu << action;
    }
}

void WindowHandlersTest::menuCommandsShowTheBoxAndGoOn()
{
    QFETCH(Menu, menu);
    QFETCH(QString, action);
    WindowFixture fixture;
    // The port box offers its menu only while it can be edited.
    if (menu != Menu::PortBox)
        QVERIFY(fixture.Start());
    Fault fault(fixture.form());
    QVERIFY(fault.Guarded());
    const Watchdog watchdog;
    bool found = false;
    WithMenu(fixture, menu, [&](QMenu* open) {
        for (QAction* item : open->actions()) {
            if (item->text() != action)
                continue;
            found = true;
            // Chosen as the operator chooses it: the menu closes, then the command runs.
            open->setActiveAction(item);
            fault.Arm();
            QTest::keyClick(open, Qt::Key_Return);
            return;
        }
    });
    fault.Disarm();
    QVERIFY(found);
    ExpectTheBoxAndGoingOn(fixture, fault, TakeBox(fixture.form()));
}

void WindowHandlersTest::controlsShowTheBoxAndGoOn_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<int>("control");
    const std::pair<Place, const char*> places[] = {
        {Place::IdleWindow, "window, idle"},
        {Place::ListeningWindow, "window, listening"},
        {Place::FindBar, "find bar"},
        {Place::SearchWindow, "Search Recordings"},
        {Place::RecentNotices, "Recent Notices"},
        {Place::ListenAddress, "Listen Address"},
        {Place::WatchWords, "Watch Words"},
        {Place::WatchEntry, "Watch Entry"},
    };
    for (const auto& [place, name] : places) {
        WindowFixture fixture;
        ShowEverything(fixture);
        QStringList controls;
        InPlace(fixture, place, [&controls](QWidget* shown) {
            for (const QWidget* control : Controls(shown))
                controls << Describe(control);
        });
        if (controls.isEmpty())
            qWarning("%s showed no controls", name);
        for (int i = 0; i < controls.size(); ++i)
            QTest::addRow("%s: %s", name, qPrintable(controls[i])) << place << i;
    }
}

void WindowHandlersTest::controlsShowTheBoxAndGoOn()
{
    QFETCH(Place, place);
    QFETCH(int, control);
    WindowFixture fixture;
    ShowEverything(fixture);
    Fault fault(fixture.form());
    QVERIFY(fault.Guarded());
    const Watchdog watchdog;
    std::optional<ShownBox> box;
    bool found = false;
    InPlace(fixture, place, [&](QWidget* shown) {
        const QList<QWidget*> controls = Controls(shown);
        if (control >= controls.size())
            return;
        found = true;
        fault.Arm();
        Operate(controls[control]);
        fault.Disarm();
        // Read while the place stands: a dialog's box goes with the dialog.
        box = TakeBox(fixture.form());
    });
    QVERIFY(found);
    ExpectTheBoxAndGoingOn(fixture, fault, box);
}

void WindowHandlersTest::dragsKeysAndClicksShowTheBoxAndGoOn_data()
{
    QTest::addColumn<Operation>("operate");
    QTest::newRow("splitter dragged") << Operation([](WindowFixture& fixture) {
        widgets::SplitterHandle* splitter = fixture.ui().splitter;
        const QPoint grip(splitter->width() / 2, splitter->height() / 2);
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip - QPoint(60, 0));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip - QPoint(60, 0));
    });
    QTest::newRow("key typed in the log")
        << Operation([](WindowFixture& fixture) { QTest::keyClick(fixture.ui().trafficLog, Qt::Key_X); });
    QTest::newRow("key typed in the history")
        << Operation([](WindowFixture& fixture) { QTest::keyClick(fixture.ui().history, Qt::Key_X); });
    QTest::newRow("notice clicked") << Operation([](WindowFixture& fixture) {
        QTest::mouseClick(fixture.form().findChild<QLabel*>(QStringLiteral("notice")), Qt::LeftButton);
    });
    QTest::newRow("ticker paused by its key") << Operation([](WindowFixture& fixture) {
        // A key of the window's answers while the window is the active one.
        fixture.form().activateWindow();
        if (!QTest::qWaitForWindowActive(&fixture.form()))
            qWarning("the window did not become active");
        QTest::keySequence(&fixture.form(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    });
}

void WindowHandlersTest::dragsKeysAndClicksShowTheBoxAndGoOn()
{
    QFETCH(Operation, operate);
    WindowFixture fixture;
    ShowEverything(fixture);
    QVERIFY(fixture.Start());
    Fault fault(fixture.form());
    const Watchdog watchdog;
    fault.Arm();
    operate(fixture);
    fault.Disarm();
    ExpectTheBoxAndGoingOn(fixture, fault, TakeBox(fixture.form()));
}

QTEST_MAIN(WindowHandlersTest)
#include "tst_window_handlers.moc"
