#pragma once

// Datagrams written as one line of text: the escapes that stand for bytes a line cannot hold.
// \r \n \t \0 \\ and \xHH (two hex digits, any byte); every other byte stands for itself.

#include <optional>
#include <string>
#include <string_view>

namespace feed {

/// The bytes that `line` stands for, or nothing when it holds an unknown or incomplete escape; then
/// `error` says which one and where (1-based column).
std::optional<std::string> DecodeEscapes(std::string_view line, std::string& error);
/// The same into `bytes` (emptied first, its room kept), for readers that decode line after line; false
/// when the line cannot be decoded, and then `error`, if given, says why.
bool DecodeEscapesInto(std::string_view line, std::string& bytes, std::string* error = nullptr);

/// One line that DecodeEscapes turns back into `bytes`: printable ASCII stays, the rest is escaped.
std::string EncodeEscapes(std::string_view bytes);
/// Appends EncodeEscapes(bytes) to `line`, copying runs of printable bytes whole: the recording's
/// writer escapes every datagram it keeps.
void AppendEscapes(std::string& line, std::string_view bytes);

} // namespace feed
