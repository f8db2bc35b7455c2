#pragma once

// The feed's text rules. Texts are 8-bit byte strings: any byte value, NUL included, one character per
// byte; positions in the comments are 1-based, as the feed's documentation counts them.

#include <string>
#include <string_view>

namespace feed {

/// Replaces every occurrence of `oldText` (never empty) by `newText` in one left-to-right pass: inserted
/// text is never searched again and occurrences never overlap. Only the part before the first NUL is
/// searched; the NUL and everything after it are carried over unchanged.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);

/// Rewrites a datagram that holds a bulletin marker ("/M80", else "/M81") into a labelled bulletin by
/// the feed's code rules. Returns the empty string when the datagram holds no marker.
std::string RewriteBulletin(std::string_view datagram);

/// True when character 47 of the datagram is "!": its tail belongs in the traffic log.
bool HasLogMarker(std::string_view datagram);

/// Reduces each pair of line feeds to one (ReplaceAll of LF LF by LF), up to the first NUL.
std::string ReduceLineFeeds(std::string_view datagram);

/// The traffic log's part of a datagram: characters 56 to 567, fewer when the text ends sooner.
std::string CutLogTail(std::string_view datagram);

} // namespace feed
