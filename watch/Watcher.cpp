#include "watch/Watcher.h"

#include "console/ConsoleView.h"
#include "logmodel/LogChange.h"
#include "widgets/FeedText.h"

#include <algorithm>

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

Watcher::Watcher(console::ConsoleView& history, console::ConsoleView& log, QObject* parent)
    : QObject(parent), history_(history), log_(log)
{
    connect(&history.Document(), &console::ConsoleDocument::changed, this, &Watcher::HistoryChanged);
    connect(&log.Document(), &console::ConsoleDocument::changed, this, &Watcher::LogChanged);
}

void Watcher::SetEntries(const QList<WatchEntry>& entries)
{
    rules_.clear();
    watchLog_ = false;
    for (const WatchEntry& entry : entries) {
        if (std::optional<WatchRule> rule = WatchRule::Make(entry)) {
            watchLog_ = watchLog_ || entry.logEntries;
            rules_.push_back(std::move(*rule));
        }
    }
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
    if (std::exchange(alerts_, 0) != 0)
        emit alertCountChanged(0);
}

void Watcher::HistoryChanged(const logmodel::LogChange& change)
{
    // Only what the feed brings in: a bulletin comes in at the top, never by the operator's hand.
    if (change.kind == logmodel::LogChange::Kind::InsertedAtTop && !rules_.empty())
        Look(history_, change, false);
}

void Watcher::LogChanged(const logmodel::LogChange& change)
{
    if (change.kind == logmodel::LogChange::Kind::Appended && watchLog_)
        Look(log_, change, true);
}

void Watcher::Look(console::ConsoleView& view, const logmodel::LogChange& change, bool logEntry)
{
    const logmodel::LogLines& lines = view.Lines();
    const int firstLine = change.insertedFrom.line;
    const int lastLine = std::min(change.insertedTo.line, lines.ShownLines() - 1);
    // The lines joined by LF, one character for each byte, so that a character's offset is its column.
    std::string bytes;
    std::vector<int> lineStarts;
    for (int line = firstLine; line <= lastLine; ++line) {
        lineStarts.push_back(int(bytes.size()));
        const std::string& whole = lines.Line(line);
        const std::size_t end =
            line == change.insertedTo.line ? std::size_t(change.insertedTo.column) : whole.size();
        bytes.append(whole, 0, end);
        if (line < lastLine)
            bytes += '\n';
    }
    const std::vector<bool>& mayMatch = filter_.MayMatch(bytes);
    QString text;
    QString shown;

    logmodel::LineMarks& marks = view.Marks();
    bool marked = false;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const WatchRule& rule = rules_[i];
        if ((logEntry && !rule.Entry().logEntries) || !mayMatch[i])
            continue;
        if (text.isNull())
            text = widgets::DecodeWindows1252(bytes);
        const QList<MatchSpan> spans = rule.Spans(text);
        if (spans.isEmpty())
            continue;
        if (!marked) {
            // The entry's lines that hold text; the empty lines that end it are not the bulletin.
            int last = lastLine;
            auto isEmpty = [&](int line) {
                const std::size_t i = std::size_t(line - firstLine);
                const int end = i + 1 < lineStarts.size() ? lineStarts[i + 1] - 1 : int(bytes.size());
                return end == lineStarts[i];
            };
            while (last > firstLine && isEmpty(last))
                --last;
            for (int line = firstLine; line <= last; ++line)
                marks.MarkLine(lines, line);
        }
        for (const MatchSpan& span : spans) {
            // A match across line breaks is marked on each line it takes.
            int at = span.start;
            const int end = span.start + span.length;
            while (at < end) {
                const auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), at);
                const int index = int(next - lineStarts.begin()) - 1;
                const int lineEnd = next == lineStarts.end() ? int(text.size()) : *next - 1;
                const int stop = std::min(end, lineEnd);
                marks.MarkStretch(lines, firstLine + index, at - lineStarts[std::size_t(index)], stop - at);
                at = stop + 1;
            }
        }
        if (!marked) {
            shown = Trimmed(widgets::ForMultiLineView(bytes));
            emit alerted(rule.Entry(), shown, logEntry);
        }
        marked = true;
        emit matched(rule.Entry(), shown, logEntry);
    }
    if (marked) {
        ++alerts_;
        emit alertCountChanged(alerts_);
    }
}

} // namespace watch
