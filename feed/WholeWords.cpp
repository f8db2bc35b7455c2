#include "feed/WholeWords.h"

#include <array>

namespace feed {

namespace {

constexpr std::array<bool, 256> MakeWordBytes()
{
    std::array<bool, 256> word{};
    const auto mark = [&word](int from, int to) {
        for (int byte = from; byte <= to; ++byte)
            word[std::size_t(byte)] = true;
    };
    mark('0', '9');
    mark('A', 'Z');
    mark('a', 'z');
    mark('_', '_');
    // Between 0x80 and 0x9F: f with hook, the modifier circumflex, S, OE and Z with their small forms,
    // and Y with diaeresis.
    for (const int byte : {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F})
        mark(byte, byte);
    // The ordinals and micro are letters; the superscripts and the fractions numbers.
    for (const int byte : {0xAA, 0xB2, 0xB3, 0xB5, 0xB9, 0xBA, 0xBC, 0xBD, 0xBE})
        mark(byte, byte);
    // Latin-1's letters, but for the multiplication and division signs.
    mark(0xC0, 0xFF);
    word[0xD7] = word[0xF7] = false;
    return word;
}

constexpr std::array<bool, 256> kWordBytes = MakeWordBytes();

} // namespace

bool IsWordByte(unsigned char byte)
{
    return kWordBytes[byte];
}

bool IsWholeWord(std::string_view text, std::size_t at, std::size_t length)
{
    const std::size_t end = at + length;
    return (at == 0 || !IsWordByte(static_cast<unsigned char>(text[at - 1]))) &&
           (end >= text.size() || !IsWordByte(static_cast<unsigned char>(text[end])));
}

} // namespace feed
