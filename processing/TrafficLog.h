#pragma once

// The traffic log's rules over its view: a console-style list of lines, trimmed by line count.

#include <string_view>

class QPlainTextEdit;

namespace feed {

class TrafficLog {
public:
    /// More lines than this are trimmed from the top before each append.
    static constexpr int TrimThreshold = 10000;

    explicit TrafficLog(QPlainTextEdit& view);

    /// Appends `entry` starting on a line of its own, after trimming first lines until at most
    /// TrimThreshold remain, and scrolls the newest entry into view. Never fails.
    void Add(std::string_view entry);

    /// Lines separated by CR LF, LF or CR; an empty last line does not count. Typed lines count too.
    int LineCount() const;

private:
    QPlainTextEdit& view_;
};

} // namespace feed
