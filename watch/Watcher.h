#pragma once

// Watches the history and the traffic log for the operator's watch entries: each bulletin that comes in
// at the top of the history, and each log entry appended to the log for the entries that ask for it.
// What matches is marked in its view (its lines, and each match as the find marks one), counted, and
// told once for each entry it holds, so the desktop and a screen reader can be told of it.

#include "watch/LiteralFilter.h"
#include "watch/WatchRule.h"

#include <QObject>

#include <vector>

namespace logmodel {
struct LogChange;
}
namespace console {
class ConsoleView;
}

namespace watch {

class Watcher : public QObject {
    Q_OBJECT

public:
    /// Watches what comes into `history` and `log`, which must outlive the watcher.
    Watcher(console::ConsoleView& history, console::ConsoleView& log, QObject* parent = nullptr);

    /// Watches for `entries` from now on; an entry that is no rule is passed over. Marks already made
    /// stay.
    void SetEntries(const QList<WatchEntry>& entries);
    /// The entries watched for, those passed over left out.
    QList<WatchEntry> Entries() const;

    /// Bulletins and log entries that matched since the count was last reset.
    int AlertCount() const { return alerts_; }
    void ResetAlerts();

signals:
    /// `text` (a bulletin, or a log entry when `logEntry`), as its view shows it, holds `entry`.
    void matched(const watch::WatchEntry& entry, const QString& text, bool logEntry);
    /// What matched first of all that `text` holds: for a single word to a screen reader.
    void alerted(const watch::WatchEntry& entry, const QString& text, bool logEntry);
    void alertCountChanged(int count);

private:
    void HistoryChanged(const logmodel::LogChange& change);
    void LogChanged(const logmodel::LogChange& change);
    /// Matches the lines that `change` brought into `view` and marks them.
    void Look(console::ConsoleView& view, const logmodel::LogChange& change, bool logEntry);

    console::ConsoleView& history_;
    console::ConsoleView& log_;
    std::vector<WatchRule> rules_;
    LiteralFilter filter_;
    bool watchLog_ = false;
    int alerts_ = 0;
};

} // namespace watch
