#pragma once

// What "whole words" means wherever the operator asks for them, in Search Recordings and in Watch
// Words alike: a match stands as whole words when no word byte touches it on either side. Word bytes
// are those whose Windows-1252 character Unicode calls a letter or a number, and the underscore: "é",
// "ß" and "º" are letters, "½" and "²" numbers, so "5" is no whole word in "5½"; apostrophes, dashes,
// the no-break space and every other byte stand between words.

#include <cstddef>
#include <string_view>

namespace feed {

/// Whether `byte` (Windows-1252) is part of a word.
bool IsWordByte(unsigned char byte);
/// Whether [at, at + length) of `text` stands as whole words: no word byte just before or just after.
bool IsWholeWord(std::string_view text, std::size_t at, std::size_t length);

} // namespace feed
