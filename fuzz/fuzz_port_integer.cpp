// ParsePortInteger against a reference that validates the syntax by hand and lets the C library
// convert the digits; and the message of the conversion error for any text.

#include "feed/PortText.h"
#include "fuzz/support/FuzzCheck.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// An empty string fails here, so a bare sign or prefix such as "-" or "$" is refused. strtoull and
// strtoll would quietly turn it into 0.
bool AllDigits(std::string_view digits, bool hexadecimal)
{
    if (digits.empty())
        return false;
    for (const char c : digits) {
        const bool decimal = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!decimal && !(hexadecimal && letter))
            return false;
    }
    return true;
}

// Peels the text from the left in a fixed order: blanks, at most one sign, at most one prefix,
// then digits to the very end. "  -$10" gives negative, prefix 1 and digits "10", hence -16. A
// second sign or a blank after the sign stays in the rest and fails AllDigits.
std::optional<std::int32_t> ReferenceParse(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::string_view rest = text.substr(at);

    std::size_t prefix = 0;
    // A lone "0" is too short for this branch and stays decimal. In "0x1F" both prefix characters
    // must go, or the "x" would fail the digit test.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        prefix = 2;
    else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        prefix = 1;
    const bool hexadecimal = prefix > 0;
    const std::string digits(rest.substr(prefix));
    if (!AllDigits(digits, hexadecimal))
        return std::nullopt;

    // The C conversions set errno on overflow but never clear it, so a stale ERANGE would reject a
    // good number.
    errno = 0;
    if (hexadecimal) {
        const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, 16);
        // ERANGE catches values beyond 64 bits, the comparison those between 33 and 64.
        if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        // All 32 bits count, and the sign negates modulo 2^32.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        // "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" becomes 1.
        return static_cast<std::int32_t>(negative ? static_cast<std::uint32_t>(0u - bits) : bits);
    }
    // The sign is converted with the digits so that the uneven range is tested on the final value:
    // "-2147483648" passes, "2147483648" does not.
    const long long value = std::strtoll(((negative ? "-" : "") + digits).c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> parsed = feed::ParsePortInteger(text);

    const std::optional<std::int32_t> expected = ReferenceParse(text);
    fuzz::Require(parsed.has_value() == expected.has_value(), "acceptance agrees with the reference parser",
                  text);
    if (parsed)
        fuzz::Require(*parsed == *expected, "the value agrees with the reference parser", text);

    fuzz::Require(feed::ParsePortInteger(" " + std::string(text)) == parsed,
                  "a leading blank changes nothing", text);
    if (parsed) {
        fuzz::Require(feed::ParsePortInteger(std::to_string(*parsed)) == parsed,
                      "the value printed in decimal parses back to itself", text);
        fuzz::Require(!feed::ParsePortInteger(std::string(text) + "g"), "nothing may follow the digits",
                      text);
    }

    const std::string message = "'" + std::string(text) + "' is not a valid integer value";
    fuzz::Require(feed::NotAValidIntegerMessage(text) == message, "the message quotes the whole text", text);
    return 0;
}
