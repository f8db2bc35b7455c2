#include "fuzz/support/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

// Inputs hold arbitrary bytes; escaping keeps the report readable and copyable into a test.
void PrintEscaped(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\')
            std::fputs("\\\\", stderr);
        else if (byte >= 0x20 && byte < 0x7f)
            std::fputc(byte, stderr);
        else
            std::fprintf(stderr, "\\x%02x", byte);
    }
}

} // namespace

void Require(bool holds, std::string_view property, std::string_view input)
{
    if (holds)
        return;
    std::fprintf(stderr, "\nPROPERTY VIOLATED: %.*s\ninput (%zu bytes): \"",
                 static_cast<int>(property.size()), property.data(), input.size());
    PrintEscaped(input);
    std::fputs("\"\n", stderr);
    std::abort();
}

} // namespace fuzz
