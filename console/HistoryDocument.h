#pragma once

// The bulletin history's text: the newest bulletin comes in at the top, and whole bulletins go from the
// bottom, the oldest first, once there are more lines than the cap.

#include "console/ConsoleDocument.h"

namespace console {

class HistoryDocument final : public ConsoleDocument {
    Q_OBJECT

public:
    /// Keeps at most `capLines` lines, but always the newest bulletin whole.
    explicit HistoryDocument(int capLines = logmodel::LogLines::TrimThreshold, QObject* parent = nullptr);

    int Cap() const { return cap_; }
    /// Inserts `text` (line breaks included) at the very start, its first line keeping `time` (when it
    /// arrived, UTC microseconds); then the oldest bulletins go until the cap holds. Returns where it went.
    EntryLines InsertAtTop(std::string_view text, std::int64_t time = logmodel::LogLines::NoTime);

private:
    int cap_;
};

} // namespace console
