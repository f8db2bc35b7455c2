// What the window offers assistive technology beyond its controls' own: the window's role, the reader's
// announcements of new bulletins and log lines, and a way to stop the ticker's motion (WCAG 2.2.2).

#include "app/MainWindow.h"

#include "console/ConsoleView.h"
#include "ticker/Ticker.h"
#include "watch/WatchDesk.h"
#include "widgets/Announcer.h"
#include "widgets/FeedText.h"
#include "widgets/Handler.h"
#include "widgets/MenuItemAccessibility.h"
#include "widgets/PopupActivation.h"

#include <QAccessibleWidget>
#include <QAction>

#include <mutex>

namespace app {

namespace {

// A top-level widget is a client area to Qt; the main window is a window, named by its title.
QAccessibleInterface* WindowFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(MainWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// A bulletin as the history shows it, without the line break that ends it.
QString Spoken(std::string_view bulletin)
{
    QString text = widgets::ForMultiLineView(bulletin);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// A log entry's lines as the log shows them; a reader has nothing to say of an empty one.
QStringList SpokenLines(std::string_view entry)
{
    QStringList lines = widgets::ForMultiLineView(entry).split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines;
}

} // namespace

void MainWindow::WireAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&WindowFactory); });
    new widgets::MenuItemAccessibility(this);
    new widgets::PopupActivation(this);

    // Off by default: a reader who follows the history or the log chooses to hear what comes as it
    // comes, wherever the focus is.
    announcer_ = new widgets::Announcer(this);
    announcer_->setObjectName(QStringLiteral("BulletinAnnouncer"));
    // Whether or not new bulletins are announced: a watched one is what the operator asked to hear.
    connect(watch_, &watch::WatchDesk::announcement, announcer_, &widgets::Announcer::AnnounceAtOnce);
    announceAction_ = new QAction(tr("Announce &new bulletins"), this);
    announceAction_->setObjectName(QStringLiteral("AnnounceBulletins"));
    announceLogAction_ = new QAction(tr("Announce new &log lines"), this);
    announceLogAction_->setObjectName(QStringLiteral("AnnounceLogLines"));
    for (QAction* announce : {announceAction_, announceLogAction_}) {
        announce->setCheckable(true);
        history_->addAction(announce);
        trafficLog_->addAction(announce);
    }
    widgets::ConnectHandler(announceAction_, &QAction::triggered, this, [this](bool on) {
        remembered_.announceBulletins = on;
        Remember();
    });
    widgets::ConnectHandler(announceLogAction_, &QAction::triggered, this, [this](bool on) {
        remembered_.announceLogLines = on;
        Remember();
    });

    // Ctrl+Shift+T, wherever the focus is: no control takes Ctrl with Shift for itself, no standard key
    // uses it, and a letter key with both is the same key on every layout, unlike a digit's.
    auto* pauseTicker = new QAction(tr("Pause the &ticker"), this);
    pauseTicker->setObjectName(QStringLiteral("PauseTicker"));
    pauseTicker->setCheckable(true);
    pauseTicker->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    pauseTicker->setShortcutContext(Qt::WindowShortcut);
    addAction(pauseTicker);
    ticker_->addAction(pauseTicker);
    ticker_->setContextMenuPolicy(Qt::ActionsContextMenu);
    widgets::ConnectHandler(pauseTicker, &QAction::toggled, ticker_, &ticker::Ticker::SetPaused);
}

void MainWindow::AnnounceBulletin(const std::string& bulletin)
{
    if (announceAction_->isChecked())
        announcer_->Announce(Spoken(bulletin), tr("new bulletins"));
}

void MainWindow::AnnounceLogEntry(const std::string& entry)
{
    if (!announceLogAction_->isChecked())
        return;
    for (const QString& line : SpokenLines(entry))
        announcer_->Announce(line, tr("new log lines"));
}

} // namespace app
