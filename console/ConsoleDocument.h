#pragma once

// The text of one console view, and what may be done to it. The view reads it and listens to it; the
// window (or a test) changes it. Every change, the program's and the operator's, is told by one signal
// once it is made, so what follows the text (the view's caret and selection, its find, what a screen
// reader is told) cannot be left out by any road that changes it. How the program adds text is a
// policy: TrafficLogDocument appends, HistoryDocument inserts at the top; each is built from the edits
// here.

#include "logmodel/LogChange.h"
#include "logmodel/LogLines.h"
#include "logmodel/LogOffsets.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

class ConsoleDocument : public QObject {
    Q_OBJECT

public:
    const logmodel::LogLines& Lines() const { return lines_; }
    /// Offsets into the text as a screen reader counts them.
    const logmodel::LogOffsets& Offsets() const { return offsets_; }

    /// Replaces the whole text; no line keeps a time.
    void SetText(std::string_view text);
    /// The operator's edit: the text between `from` and `to` (in either order, clamped to the text)
    /// becomes `text`, line breaks included. Returns the position right after the new text.
    logmodel::LogPosition Edit(logmodel::LogPosition from, logmodel::LogPosition to, std::string_view text);

signals:
    /// Right after each change; `change` and what it refers to hold only while it is told.
    void changed(const logmodel::LogChange& change);

protected:
    explicit ConsoleDocument(QObject* parent = nullptr);

    // The program's edits that the policies are made of, each one change (see logmodel/LogChange.h).

    /// Returns the index of the entry's first line.
    int AppendEntry(std::string_view entry, std::int64_t time);
    void InsertEntryAtTop(std::string_view entry, std::int64_t time);
    /// The program's own edit of a stretch, as Edit makes the operator's.
    void ReplaceText(logmodel::LogPosition from, logmodel::LogPosition to, std::string_view text);
    /// No change when nothing goes.
    void TrimEntriesFromBottom(int cap);

private:
    /// Emits `change`, then lets go of what it took away.
    void Tell(const logmodel::LogChange& change);

    logmodel::LogLines lines_;
    logmodel::LogOffsets offsets_{lines_};
    // What the change being told took away; its room is kept for the next, as appends at the cap take a
    // line each.
    std::vector<std::string> removed_;
};

} // namespace console
