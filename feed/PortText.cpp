#include "feed/PortText.h"

#include "feed/HexDigits.h"
#include "feed/Quoted.h"

namespace feed {

namespace {

std::optional<unsigned> DigitValue(char c, unsigned base)
{
    const int value = HexDigitValue(c);
    if (value < 0 || static_cast<unsigned>(value) >= base)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// Magnitude of a run of digits that fills `text` completely, or nothing when it exceeds `limit`.
std::optional<std::uint64_t> ParseMagnitude(std::string_view text, unsigned base, std::uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        const auto digit = DigitValue(c, base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * base + *digit;
        // Checked per digit, so a long run of digits cannot overflow the accumulator.
        if (magnitude > limit)
            return std::nullopt;
    }
    return magnitude;
}

} // namespace

std::optional<std::int32_t> ParsePortInteger(std::string_view text)
{
    const auto firstNonBlank = text.find_first_not_of(' ');
    if (firstNonBlank == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(firstNonBlank);

    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::optional<std::uint64_t> magnitude;
    if (text.starts_with("0x") || text.starts_with("0X"))
        magnitude = ParseMagnitude(text.substr(2), 16, 0xFFFFFFFFu);
    else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        magnitude = ParseMagnitude(text.substr(1), 16, 0xFFFFFFFFu);
    else
        magnitude = ParseMagnitude(text, 10, negative ? 0x80000000u : 0x7FFFFFFFu);
    if (!magnitude)
        return std::nullopt;

    // Hexadecimal uses all 32 bits, so the sign is applied modulo 2^32 like the two's complement it is.
    auto bits = static_cast<std::uint32_t>(*magnitude);
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::optional<std::uint16_t> PortNumber(std::string_view text, std::optional<std::uint16_t> servicePort)
{
    if (servicePort)
        return servicePort;
    if (const std::optional<std::int32_t> value = ParsePortInteger(text))
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
    return std::nullopt;
}

std::string NotAValidIntegerMessage(std::string_view portText)
{
    return Quoted(portText) + " is not a valid integer value";
}

} // namespace feed
