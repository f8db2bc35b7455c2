#include "watch/Watcher.h"

#include "logmodel/LogLines.h"
#include "widgets/FeedText.h"

#include <utility>

namespace watch {

namespace {

// The text without the line breaks that end it, as a reader is told it.
QString Trimmed(QString text)
{
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

} // namespace

Watcher::Watcher(console::ConsoleDocument& history, console::ConsoleDocument& log, QObject* parent)
    : QObject(parent), history_(history), log_(log)
{
}

void Watcher::SetEntries(const QList<WatchEntry>& entries)
{
    rules_.clear();
    watchLog_ = false;
    for (const WatchEntry& entry : entries) {
        if (std::optional<WatchRule> rule = WatchRule::Make(entry)) {
            // Set only by accepted entries, so that a refused one does not have the log searched
            // for nothing.
            watchLog_ = watchLog_ || entry.logEntries;
            rules_.push_back(std::move(*rule));
        }
    }
    // Built last, from the finished list, so that mayMatch[i] in Look speaks of rules_[i].
    filter_ = LiteralFilter(rules_);
}

QList<WatchEntry> Watcher::Entries() const
{
    QList<WatchEntry> entries;
    for (const WatchRule& rule : rules_)
        entries.append(rule.Entry());
    return entries;
}

void Watcher::ResetAlerts()
{
    // Signals only when there was something to reset.
    if (std::exchange(alerts_, 0) != 0)
        emit alertCountChanged(0);
}

void Watcher::BulletinAdded(std::string_view entry, const console::EntryLines& lines)
{
    if (!rules_.empty())
        Look(history_, entry, lines, false);
}

void Watcher::LogEntryAdded(std::string_view entry, const console::EntryLines& lines)
{
    if (watchLog_)
        Look(log_, entry, lines, true);
}

void Watcher::Look(console::ConsoleDocument& document, std::string_view entry,
                   const console::EntryLines& lines, bool logEntry)
{
    // One character for each byte and one LF for each line break, as the view shows it, so that an
    // offset in the text is one in the entry's lines.
    const std::string bytes = logmodel::EntryAsShown(entry, lines.count);
    const std::vector<bool>& mayMatch = filter_.MayMatch(bytes);
    QString text;
    matching_.clear();
    stretches_.clear();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const WatchRule& rule = rules_[i];
        if ((logEntry && !rule.Entry().logEntries) || !mayMatch[i])
            continue;
        if (text.isNull())
            text = widgets::DecodeWindows1252(bytes);
        const QList<MatchSpan> spans = rule.Spans(text);
        if (spans.isEmpty())
            continue;
        matching_.push_back(i);
        for (const MatchSpan& span : spans)
            stretches_.push_back({span.start, span.length});
    }
    if (matching_.empty())
        return;
    // Marked before anyone is told, so whoever hears of it finds the marks there.
    document.MarkEntry(lines, stretches_);
    const QString shown = Trimmed(widgets::ForMultiLineView(bytes));
    emit alerted(rules_[matching_.front()].Entry(), shown, logEntry);
    for (const std::size_t i : matching_)
        emit matched(rules_[i].Entry(), shown, logEntry);
    ++alerts_;
    emit alertCountChanged(alerts_);
}

} // namespace watch
