#include "recording/LineFormatter.h"

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"

namespace recording {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

} // namespace

void LineFormatter::Append(std::string& out, std::int64_t utcMicros, std::string_view sender,
                           std::string_view bytes)
{
    std::int64_t second = utcMicros / kMicrosPerSecond;
    if (utcMicros % kMicrosPerSecond < 0)
        --second;
    if (second != second_) {
        second_ = second;
        const std::string line = feed::ArrivalLine({second * kMicrosPerSecond, {}});
        // Up to the fraction's first digit: "\@ 2026-12-15T16:00:01."
        prefix_.assign(line, 0, line.find('.') + 1);
    }
    out += prefix_;
    auto fraction = static_cast<std::uint32_t>(utcMicros - second * kMicrosPerSecond);
    char digits[8] = {'0', '0', '0', '0', '0', '0', 'Z', ' '};
    for (int i = 5; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(digits, sizeof digits);
    out += sender;
    out += '\n';
    feed::AppendEscapes(out, bytes);
    out += '\n';
}

} // namespace recording
