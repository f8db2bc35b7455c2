#pragma once

// The text of one console view, what lies on its lines, and what may be done to it. The view reads it
// and listens to it; the window (or a test) changes it. Every change, the program's and the operator's,
// is told by one signal once it is made, so what follows the text (the view's caret and selection, what
// a screen reader is told) cannot be left out by any road that changes it. What lies on the lines, the
// watch's marks and the find's matches, is the document's own and follows each change before it is told:
// every listener sees it in step with the text, whatever the order it was connected in. How the program
// adds text is a policy: TrafficLogDocument appends, HistoryDocument inserts at the top; each is built
// from the edits here.

#include "logmodel/ConsoleGrid.h"
#include "logmodel/LineMarks.h"
#include "logmodel/LineSearch.h"
#include "logmodel/LogChange.h"
#include "logmodel/LogLines.h"
#include "logmodel/LogOffsets.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console {

/// Where an entry the program added went: its first line, and how many lines it took, each ended by a
/// line break (for a bulletin, the empty line after it too).
struct EntryLines {
    std::int64_t firstId = 0;
    int count = 0;

    friend bool operator==(const EntryLines&, const EntryLines&) = default;
};

class ConsoleDocument : public QObject {
    Q_OBJECT

public:
    // The text.

    const logmodel::LogLines& Lines() const { return lines_; }
    /// Offsets into the text as a screen reader counts them.
    const logmodel::LogOffsets& Offsets() const { return offsets_; }

    /// Replaces the whole text; no line keeps a time.
    void SetText(std::string_view text);
    /// The operator's edit: the text between `from` and `to` (in either order, clamped to the text)
    /// becomes `text`, line breaks included. Returns the position right after the new text.
    logmodel::LogPosition Edit(logmodel::LogPosition from, logmodel::LogPosition to, std::string_view text);

    // Marks (the watch's): whole lines, and stretches of them.

    const logmodel::LineMarks& Marks() const { return marks_; }
    /// Marks the lines of `entry` whole, but for the empty lines that end it, and each of `stretches` of
    /// its text as shown (logmodel::EntryAsShown). An entry no longer whole is passed over.
    void MarkEntry(const EntryLines& entry, std::span<const logmodel::TextStretch> stretches);

    // Find: every match of one pattern.

    /// Finds `pattern` (Windows-1252) from now on, ignoring case unless `matchCase`; empty finds nothing.
    void SetFindPattern(std::string_view pattern, bool matchCase);
    /// The matches, in step with the text: searched when first asked for after a change.
    const logmodel::LineSearch& Find() const;
    /// The first match that starts at or after `from` (`backwards`: the last one that starts before it),
    /// going round at the end; nothing when there is none.
    std::optional<logmodel::LineMatch> NextMatch(logmodel::LogPosition from, bool backwards) const;
    /// Where `match` lies in the text.
    logmodel::LogRange RangeOf(const logmodel::LineMatch& match) const;

signals:
    /// Right after each change; `change` and what it refers to hold only while it is told.
    void changed(const logmodel::LogChange& change);
    /// What lies on the lines with ids in [firstId, endId) changed other than with the text: marks were
    /// laid there, or the find's pattern changed.
    void marksChanged(std::int64_t firstId, std::int64_t endId);

protected:
    explicit ConsoleDocument(QObject* parent = nullptr);

    // The program's edits that the policies are made of, each one change (see logmodel/LogChange.h).

    EntryLines AppendEntry(std::string_view entry, std::int64_t time);
    EntryLines InsertEntryAtTop(std::string_view entry, std::int64_t time);
    /// The program's own edit of a stretch, as Edit makes the operator's.
    void ReplaceText(logmodel::LogPosition from, logmodel::LogPosition to, std::string_view text);
    /// No change when nothing goes.
    void TrimEntriesFromBottom(int cap);

    /// A policy's own places on the lines follow each change here, with the marks, before it is told.
    virtual void Follow(const logmodel::LogChange&) {}

private:
    /// Brings what lies on the lines in step with `change`, emits it, then lets go of what it took away.
    void Tell(const logmodel::LogChange& change);

    logmodel::LogLines lines_;
    logmodel::LogOffsets offsets_{lines_};
    // What the change being told took away; its room is kept for the next, as appends at the cap take a
    // line each.
    std::vector<std::string> removed_;
    logmodel::LineMarks marks_;
    // Brought up to date when read, not at each change: a trim at the bottom, which every bulletin at the
    // cap brings, has the whole text searched again.
    mutable logmodel::LineSearch search_;
    mutable bool searchBehind_ = false;
};

} // namespace console
