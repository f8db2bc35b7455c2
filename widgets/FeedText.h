#pragma once

// The one place where feed bytes become widget text and back. Feed text is 8-bit and decoded with
// Windows-1252; the five bytes that code page leaves unassigned map to the C1 code points of the same
// value, so every byte survives the trip.

#include <QString>

#include <string>
#include <string_view>

namespace widgets {

/// Every byte as its Windows-1252 character, NUL and control characters included.
QString DecodeWindows1252(std::string_view bytes);
/// The inverse of DecodeWindows1252; a character outside the code page becomes "?".
std::string EncodeWindows1252(const QString& text);

/// One byte as its Windows-1252 character.
QChar DecodeWindows1252Byte(unsigned char byte);
/// What a view draws for a character: control characters become visible symbols; tab, CR and LF are
/// left to the view.
QChar VisibleSymbol(QChar c);

/// For one-line views (echo box, status line): control characters become visible symbols, so a line
/// break, tab or NUL neither breaks nor hides what follows it.
QString ForSingleLineView(std::string_view bytes);
/// For multi-line views (traffic log, history): CR, LF and tab keep their meaning; every other control
/// character becomes a visible symbol.
QString ForMultiLineView(std::string_view bytes);

} // namespace widgets
