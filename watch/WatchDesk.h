#pragma once

// Watch words as the window offers them: the entries remembered in the settings and those of this run's
// command line, the Watch Words dialog behind an action for the context menus, and what a match brings:
// the marks (by the watcher), a desktop notification, the alert count and a word to a screen reader.

#include "watch/WatchRule.h"

#include <QObject>

class QAction;
class QSettings;
class QWidget;

namespace console {
class ConsoleDocument;
}

namespace watch {

class AlertCount;
class DesktopNotifier;
class Watcher;

class WatchDesk : public QObject {
    Q_OBJECT

public:
    /// The program's desktop entry, which names its icon too.
    static constexpr const char* DesktopEntry = "dravik-demo";

    /// Marks in `history` and `log` what the window hands the watcher (Matches()); dialogs open over
    /// `window`, which owns the desk.
    WatchDesk(console::ConsoleDocument& history, console::ConsoleDocument& log, QWidget* window);

    /// "Watch Words...", for the context menus.
    QAction* DialogAction() const { return dialogAction_; }
    /// "Alerts N", for the status bar.
    AlertCount* Alerts() const { return alerts_; }
    Watcher& Matches() const { return *watcher_; }
    DesktopNotifier& Notifier() const { return *notifier_; }

    /// Takes the remembered entries from `file`, and keeps the ones the dialog chooses there.
    void UseSettings(QSettings& file);
    /// Phrases watched for in this run only; they are not remembered.
    void AddForThisRun(const QStringList& phrases);
    /// The remembered entries, as the dialog shows them.
    QList<WatchEntry> Remembered() const { return remembered_; }
    /// Opens the dialog; what it ends with is watched for and remembered.
    void ChooseEntries();
    void SetRemembered(const QList<WatchEntry>& entries);

signals:
    /// To be said to a screen reader at once, whatever it is doing.
    void announcement(const QString& message);

private:
    void Matched(const WatchEntry& entry, const QString& text, bool logEntry);
    void Alerted(const WatchEntry& entry, const QString& text, bool logEntry);
    void Watch();

    QWidget* window_;
    Watcher* watcher_;
    DesktopNotifier* notifier_;
    AlertCount* alerts_;
    QAction* dialogAction_;
    QSettings* file_ = nullptr;
    QList<WatchEntry> remembered_;
    QList<WatchEntry> thisRun_;
};

} // namespace watch
