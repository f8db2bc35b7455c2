#include "feed/FeedRecordLines.h"

#include <chrono>
#include <cstdio>

namespace feed {

namespace {

constexpr std::string_view kArrival = "\\@ ";
constexpr std::string_view kNote = "\\# ";
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Floor division, so times before 1970 fall on the day they belong to.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The value of `digits` decimal digits at the start of `text`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t digits)
{
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

FeedLineKind KindOfFeedLine(std::string_view line)
{
    if (line.starts_with("\\@"))
        return FeedLineKind::Arrival;
    if (line.starts_with("\\#"))
        return FeedLineKind::Note;
    return FeedLineKind::Datagram;
}

std::string ArrivalLine(const Arrival& arrival)
{
    std::string line(kArrival);
    line += FormatUtcMicros(arrival.utcMicros);
    line += ' ';
    line += arrival.sender;
    return line;
}

std::optional<Arrival> ParseArrivalLine(std::string_view line)
{
    if (!line.starts_with(kArrival))
        return std::nullopt;
    line.remove_prefix(kArrival.size());
    const std::size_t blank = line.find(' ');
    const std::optional<std::int64_t> micros = ParseUtcMicros(line.substr(0, blank));
    if (!micros)
        return std::nullopt;
    return Arrival{*micros,
                   blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1))};
}

std::string NoteLine(std::string_view text)
{
    std::string line(kNote);
    for (const char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    return line;
}

std::int64_t UtcDay(std::int64_t utcMicros)
{
    return FloorDiv(utcMicros, kMicrosPerDay);
}

std::int64_t NowUtcMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string FormatUtcMicros(std::int64_t utcMicros)
{
    using namespace std::chrono;
    const std::int64_t day = UtcDay(utcMicros);
    const std::int64_t inDay = utcMicros - day * kMicrosPerDay;
    const year_month_day date{sys_days{days{day}}};
    const std::int64_t seconds = inDay / kMicrosPerSecond;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60), int(inDay % kMicrosPerSecond));
    return text;
}

std::optional<std::int64_t> ParseUtcMicros(std::string_view text)
{
    // Exactly the form FormatUtcMicros writes.
    if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[26] != 'Z')
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), dayOfMonth = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    const int fraction = Digits(text, 20, 6);
    if (year < 0 || month < 0 || dayOfMonth < 0 || hour < 0 || minute < 0 || second < 0 || fraction < 0 ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(dayOfMonth)}};
    if (!date.ok())
        return std::nullopt;
    const std::int64_t day = sys_days{date}.time_since_epoch().count();
    return day * kMicrosPerDay + (std::int64_t(hour) * 3600 + minute * 60 + second) * kMicrosPerSecond +
           fraction;
}

} // namespace feed
