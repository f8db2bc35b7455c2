#pragma once

// Watches what the window adds to the history and the traffic log for the operator's watch entries: each
// bulletin as it goes in at the top of the history, and each log entry, for the entries that ask for it,
// as it is appended to the log. Its text is matched as the view shows it; what matches is marked in its
// document (its lines, and each match as the find marks one), counted, and told once for each entry it
// holds, so the desktop and a screen reader can be told of it.

#include "console/ConsoleDocument.h"
#include "logmodel/LineMarks.h"
#include "watch/LiteralFilter.h"
#include "watch/WatchRule.h"

#include <QObject>

#include <string_view>
#include <vector>

namespace watch {

class Watcher : public QObject {
    Q_OBJECT

public:
    /// Marks what it finds in `history` and `log`, which must outlive the watcher.
    Watcher(console::ConsoleDocument& history, console::ConsoleDocument& log, QObject* parent = nullptr);

    /// Watches for `entries` from now on; an entry that is no rule is passed over. Marks already made
    /// stay.
    void SetEntries(const QList<WatchEntry>& entries);
    /// The entries watched for, those passed over left out.
    QList<WatchEntry> Entries() const;

    /// `entry` (the bulletin, with the line breaks and the empty line that end it) just went into the
    /// history at `lines`.
    void BulletinAdded(std::string_view entry, const console::EntryLines& lines);
    /// `entry` was just appended to the log at `lines`.
    void LogEntryAdded(std::string_view entry, const console::EntryLines& lines);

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
    /// Matches `entry`, which took `lines` of `document`, and marks what matched there.
    void Look(console::ConsoleDocument& document, std::string_view entry, const console::EntryLines& lines,
              bool logEntry);

    console::ConsoleDocument& history_;
    console::ConsoleDocument& log_;
    std::vector<WatchRule> rules_;
    LiteralFilter filter_;
    // What Look found: the rules that matched, in order, and every match of theirs; their room is kept
    // for the next entry.
    std::vector<std::size_t> matching_;
    std::vector<logmodel::TextStretch> stretches_;
    bool watchLog_ = false;
    int alerts_ = 0;
};

} // namespace watch
