#pragma once

// Hexadecimal digits, read and written in one place.

namespace feed {

/// 0 to 15 for "0"-"9", "a"-"f" and "A"-"F"; -1 for any other character.
int HexDigitValue(char c);
/// The upper-case digit for the low four bits of `value`.
char HexDigit(unsigned value);

} // namespace feed
