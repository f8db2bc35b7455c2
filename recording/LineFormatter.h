#pragma once

// A datagram's two lines in a recording, its arrival line and its escaped line, appended to the writer's
// buffer exactly as feed::ArrivalLine and feed::EncodeEscapes write them, for a fraction of their cost:
// the date and time of day are formatted once a second, and text runs are copied whole.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace recording {

class LineFormatter {
public:
    void Append(std::string& out, std::int64_t utcMicros, std::string_view sender, std::string_view bytes);

private:
    std::int64_t second_ = std::numeric_limits<std::int64_t>::min();
    /// "\@ 2026-12-15T16:00:01." for second_.
    std::string prefix_;
};

} // namespace recording
