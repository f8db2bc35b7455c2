#include "feed/CaseFold.h"

#include <array>

namespace feed {

namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[std::size_t(byte)] = static_cast<unsigned char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte)
        table[std::size_t(byte)] = static_cast<unsigned char>(byte + 32);
    // Latin-1 capitals, but for the multiplication sign.
    for (int byte = 0xC0; byte <= 0xDE; ++byte) {
        if (byte != 0xD7)
            table[std::size_t(byte)] = static_cast<unsigned char>(byte + 32);
    }
    // Windows-1252's own: Š Œ Ž Ÿ.
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

} // namespace

unsigned char FoldCase(unsigned char byte)
{
    return kFold[byte];
}

const std::array<unsigned char, 256>& FoldCaseTable()
{
    return kFold;
}

} // namespace feed
