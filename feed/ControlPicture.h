#pragma once

// What a view draws for a control character, so that no feed byte can break a line or hide what follows.

namespace feed {

/// Unicode's control pictures: U+0000..U+001F as U+2400..U+241F, DEL as U+2421; the C1 controls
/// (U+0080..U+009F) have no pictures and become U+FFFD. Any other character is returned as it is.
/// Defined here, as it runs for every character a view is given.
constexpr char16_t ControlPicture(char16_t c)
{
    if (c < 0x20)
        return char16_t(0x2400 + c);
    if (c == 0x7F)
        return 0x2421;
    if (c >= 0x80 && c <= 0x9F)
        return 0xFFFD;
    return c;
}

} // namespace feed
