#pragma once

// The traffic log's text: entries come in at the end, each on a line of its own, and the oldest lines go
// from the top once there are more than LogLines::TrimThreshold.

#include "widgets/ConsoleDocument.h"

namespace widgets {

class TrafficLogDocument final : public ConsoleDocument {
    Q_OBJECT

public:
    explicit TrafficLogDocument(QObject* parent = nullptr);

    /// Appends `entry` on a line of its own, its first line keeping `time` (when it arrived, UTC
    /// microseconds); first lines go from the top to keep the log within its threshold.
    void Append(std::string_view entry, std::int64_t time = core::LogLines::NoTime);
};

} // namespace widgets
