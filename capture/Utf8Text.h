#pragma once

// Text that a capture's comments may hold: pcapng takes UTF-8 only.

#include <string>
#include <string_view>

namespace capture {

/// `text` with each byte that is no part of a well-formed UTF-8 character (RFC 3629: no overlong forms,
/// no surrogates, nothing beyond U+10FFFF) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

} // namespace capture
