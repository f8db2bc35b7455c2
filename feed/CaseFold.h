#pragma once

// Case as the feed's text has it: Windows-1252, one byte a character.

namespace feed {

/// `byte` in lower case, Windows-1252 letters included.
unsigned char FoldCase(unsigned char byte);

} // namespace feed
