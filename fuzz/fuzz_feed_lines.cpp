// The lines a recording is made of, for any bytes: a datagram's line always decodes to the datagram and
// never passes for an arrival or a note line; an arrival line reads back what was written.

#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string line = feed::EncodeEscapes(input);
    bool printable = true;
    for (const char c : line)
        printable = printable && c >= 0x20 && c < 0x7F;
    fuzz::Require(printable, "a datagram's line is printable ASCII, so it holds no line break", input);
    fuzz::Require(feed::KindOfFeedLine(line) == feed::FeedLineKind::Datagram,
                  "a datagram's line is never taken for an arrival or a note", input);
    std::string error;
    const std::optional<std::string> decoded = feed::DecodeEscapes(line, error);
    fuzz::Require(decoded && *decoded == input, "a datagram's line decodes to the datagram", input);

    // The input as an arrival: a time from its first bytes, the rest as the sender.
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    // From 1970 to the end of year 9999: every time a clock gives and the line can write.
    const auto micros = static_cast<std::int64_t>(raw % 253'402'300'800'000'000);
    const std::string sender(input.substr(size < sizeof raw ? size : sizeof raw));
    const feed::Arrival arrival{micros, sender};
    const std::string arrivalLine = feed::ArrivalLine(arrival);
    fuzz::Require(feed::KindOfFeedLine(arrivalLine) == feed::FeedLineKind::Arrival, "an arrival line is one",
                  input);
    const std::optional<feed::Arrival> parsed = feed::ParseArrivalLine(arrivalLine);
    fuzz::Require(parsed && *parsed == arrival, "an arrival line reads back what was written", input);

    // Whatever the line, reading it never fails badly.
    static_cast<void>(feed::ParseArrivalLine(input));
    static_cast<void>(feed::ParseUtcMicros(input));
    fuzz::Require(feed::KindOfFeedLine(feed::NoteLine(input)) == feed::FeedLineKind::Note,
                  "a note line is one", input);
    return 0;
}
