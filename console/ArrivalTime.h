#pragma once

// An entry's arrival time as the views show it.

#include <QString>

#include <cstdint>

namespace console {

/// "HH:MM:SS.mmm" in local time, for microseconds since 1970 in UTC.
QString LocalTimeText(std::int64_t utcMicros);
/// The width of a time in characters, and the blank after it.
constexpr int TimeColumns = 13;

} // namespace console
