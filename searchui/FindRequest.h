#pragma once

// A search as the operator or a script words it, and its translation into the search engine's query:
// the text from Unicode into the feed's Windows-1252, local times into UTC.

#include "search/Query.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace searchui {

struct FindRequest {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    unsigned kinds = search::Query{}.kinds;
    std::optional<std::int64_t> sinceUtc;
    std::optional<std::int64_t> untilUtc;

    friend bool operator==(const FindRequest&, const FindRequest&) = default;
};

/// Empty when the text can be searched for, else why not: the feed's text is Windows-1252, so a
/// character outside it could never match.
QString TextProblem(const QString& text);

search::Query ToQuery(const FindRequest& request);

/// A local time as typed: "2026-12-15 16:00", with seconds and milliseconds if wanted, "T" between
/// date and time allowed; a date alone is its midnight; a time alone is today's. Microseconds since
/// 1970 in UTC.
std::optional<std::int64_t> ParseLocalTime(const QString& text);

/// "2026-12-15 16:00:01.123", local time.
QString LocalDateTimeText(std::int64_t utcMicros);

} // namespace searchui
