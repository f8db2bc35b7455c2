#pragma once

// The traffic log's text: entries come in at the end, each on a line of its own, and the oldest lines go
// from the top once there are more than LogLines::TrimThreshold. An entry whose end is not known yet keeps
// its place, and is completed there when its end comes.

#include "console/ConsoleDocument.h"

#include "logmodel/LineMarks.h"

#include <map>
#include <string>

namespace console {

class TrafficLogDocument final : public ConsoleDocument {
    Q_OBJECT

public:
    explicit TrafficLogDocument(QObject* parent = nullptr);

    /// Appends `entry` on a line of its own, its first line keeping `time` (when it arrived, UTC
    /// microseconds); first lines go from the top to keep the log within its threshold. Returns where it
    /// went.
    EntryLines Append(std::string_view entry, std::int64_t time = logmodel::LogLines::NoTime);
    /// Appends `entry` as Append does, as an entry that Complete finishes later under `key`.
    EntryLines AppendToComplete(int key, std::string_view entry,
                                std::int64_t time = logmodel::LogLines::NoTime);
    /// Puts `rest` at the end of the first line of the entry begun under `key`, wherever it has moved,
    /// while it still reads as it was appended; a line the operator changed, or that has gone, is left as
    /// it is. Either way `key` is done with.
    void Complete(int key, std::string_view rest);

private:
    struct Unfinished {
        logmodel::LineMarks place;
        std::string text;
    };

    void Follow(const logmodel::LogChange& change) override;

    std::map<int, Unfinished> unfinished_;
};

} // namespace console
