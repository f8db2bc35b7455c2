#include "watch/WatchDesk.h"

#include "watch/AlertCount.h"
#include "watch/DesktopNotifier.h"
#include "watch/WatchDialog.h"
#include "watch/WatchSettings.h"
#include "watch/Watcher.h"
#include "widgets/Handler.h"

#include <QAction>
#include <QDBusConnection>
#include <QWidget>

namespace watch {

WatchDesk::WatchDesk(console::ConsoleDocument& history, console::ConsoleDocument& log, QWidget* window)
    : QObject(window), window_(window), watcher_(new Watcher(history, log, this)),
      notifier_(new DesktopNotifier(QDBusConnection::sessionBus(), QLatin1String(DesktopEntry), this)),
      alerts_(new AlertCount(window)), dialogAction_(new QAction(tr("&Watch Words..."), this))
{
    dialogAction_->setObjectName(QStringLiteral("watchWords"));
    widgets::ConnectHandler(dialogAction_, &QAction::triggered, this, &WatchDesk::ChooseEntries);
    connect(watcher_, &Watcher::matched, this, &WatchDesk::Matched);
    connect(watcher_, &Watcher::alerted, this, &WatchDesk::Alerted);
    connect(watcher_, &Watcher::alertCountChanged, alerts_, &AlertCount::ShowCount);
    widgets::ConnectHandler(alerts_, &AlertCount::clicked, watcher_, &Watcher::ResetAlerts);
}

void WatchDesk::UseSettings(QSettings& file)
{
    // The pointer is kept for SetRemembered, so the settings object must stay alive as long as
    // entries can be chosen.
    file_ = &file;
    remembered_ = ReadWatchEntries(file);
    Watch();
}

void WatchDesk::AddForThisRun(const QStringList& phrases)
{
    // Plain phrases for bulletins only: no regular expression, no whole words, no log entries.
    // Repeated calls add to the list.
    for (const QString& phrase : phrases)
        thisRun_.append({phrase, false, false, false});
    Watch();
}

void WatchDesk::ChooseEntries()
{
    WatchDialog dialog(remembered_, window_);
    if (dialog.exec() == QDialog::Accepted)
        SetRemembered(dialog.Entries());
}

void WatchDesk::SetRemembered(const QList<WatchEntry>& entries)
{
    remembered_ = entries;
    // Without UseSettings there is no file, and the entries last only as long as the desk.
    if (file_)
        WriteWatchEntries(*file_, remembered_);
    Watch();
}

void WatchDesk::Watch()
{
    // The order counts: when several entries match one text, the first in this list is the one
    // announced.
    watcher_->SetEntries(remembered_ + thisRun_);
}

void WatchDesk::Matched(const WatchEntry& entry, const QString& text, bool)
{
    notifier_->Notify(entry.text, text);
}

void WatchDesk::Alerted(const WatchEntry& entry, const QString& text, bool logEntry)
{
    // Both values go into one arg call, so a "%2" inside the entry's text is not taken for a
    // placeholder.
    emit announcement(logEntry ? tr("Watch word %1 in the log: %2").arg(entry.text, text)
                               : tr("Watch word %1: %2").arg(entry.text, text));
}

} // namespace watch
