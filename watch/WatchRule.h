#pragma once

// What an operator watches for, and whether a text holds it. An entry is words or a phrase, found
// whatever their case, or a regular expression, as written; either may be asked to stand as whole
// words, as Search Recordings means them. Texts are the decoded text a view shows, one character per
// feed byte.

#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace watch {

struct WatchEntry {
    QString text;
    bool regularExpression = false;
    /// Only where it stands as whole words (feed/WholeWords.h).
    bool wholeWord = false;
    /// Log entries are watched as well as bulletins.
    bool logEntries = false;

    friend bool operator==(const WatchEntry&, const WatchEntry&) = default;
};

/// A match in a text: its first character and how many it takes.
struct MatchSpan {
    int start = 0;
    int length = 0;

    friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

class WatchRule {
public:
    /// The rule for `entry`, or nothing when it cannot be one; `error` then says why (for a regular
    /// expression, Qt's text and the position in the pattern).
    static std::optional<WatchRule> Make(const WatchEntry& entry, QString* error = nullptr);

    const WatchEntry& Entry() const { return entry_; }
    bool Matches(QStringView text) const;
    /// Every match, in order, none overlapping; none is empty.
    QList<MatchSpan> Spans(QStringView text) const;

private:
    WatchRule(WatchEntry entry, QRegularExpression expression);

    WatchEntry entry_;
    QRegularExpression expression_;
};

/// Why `entry` cannot be watched for, or an empty text when it can.
QString EntryError(const WatchEntry& entry);

} // namespace watch

Q_DECLARE_METATYPE(watch::WatchEntry)
