#pragma once

// Case as the feed's text has it: Windows-1252, one byte a character.

#include <array>

namespace feed {

/// `byte` in lower case, Windows-1252 letters included.
unsigned char FoldCase(unsigned char byte);
/// FoldCase of every byte, for loops that fold a text at a time.
const std::array<unsigned char, 256>& FoldCaseTable();

} // namespace feed
