// The error vocabulary for any code or errno value: a text for every code, and every mapped errno
// landing on a code that has a real text.

#include "feed/WinsockErrors.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kUnknown = "Not a Winsock error";

// The ranges include both ends. The test is used in one direction only: a code outside them must
// get the unknown text, while nothing is demanded of a code inside that lacks a text.
bool InTable(int code)
{
    return (code >= 10004 && code <= 10071) || (code >= 10091 && code <= 10093) ||
           (code >= 11001 && code <= 11004);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    int values[2] = {0, 0};
    std::memcpy(values, data, size < sizeof values ? size : sizeof values);

    for (const int value : values) {
        const std::string_view text = feed::WinsockErrorText(value);
        fuzz::Require(!text.empty(), "every code has a text", input);
        if (!InTable(value))
            fuzz::Require(text == kUnknown, "a code outside the Winsock ranges has no text of its own",
                          input);
        fuzz::Require(feed::WinsockErrorText(value) == text, "the text of a code never changes", input);

        const int code = feed::WinsockCodeFromErrno(value);
        if (value == 0)
            fuzz::Require(code == 0, "errno 0 maps to no code", input);
        if (code != 0)
            fuzz::Require(feed::WinsockErrorText(code) != kUnknown,
                          "a mapped errno lands on a code with a text", input);
    }
    return 0;
}
