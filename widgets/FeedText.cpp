#include "widgets/FeedText.h"

#include "feed/ControlPicture.h"

#include <array>

namespace widgets {
namespace {

// 0x80..0x9F; the unassigned bytes keep their own value as C1 code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t DecodeByte(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

char16_t Symbol(char16_t c, bool keepLineBreaks)
{
    if (keepLineBreaks && (c == u'\n' || c == u'\r' || c == u'\t'))
        return c;
    return feed::ControlPicture(c);
}

QString ForView(std::string_view bytes, bool keepLineBreaks)
{
    // One byte gives exactly one QChar, so the final length is known and the loop fills the whole
    // uninitialised buffer.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(Symbol(DecodeByte(static_cast<unsigned char>(byte)), keepLineBreaks));
    return text;
}

} // namespace

QChar DecodeWindows1252Byte(unsigned char byte)
{
    return QChar(DecodeByte(byte));
}

QChar VisibleSymbol(QChar c)
{
    return QChar(Symbol(c.unicode(), true));
}

QString DecodeWindows1252(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(DecodeByte(static_cast<unsigned char>(byte)));
    return text;
}

std::string EncodeWindows1252(const QString& text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        // ASCII and 0xA0 to 0xFF have equal codes on both sides. The rest is looked up: U+20AC
        // sits at index 0 and gives 0x80, while a character outside the BMP is two units and gives
        // two question marks.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = char(u);
        } else {
            for (std::size_t i = 0; i < kHighControls.size(); ++i) {
                if (kHighControls[i] == u) {
                    byte = char(0x80 + i);
                    break;
                }
            }
        }
        bytes.push_back(byte);
    }
    return bytes;
}

QString ForSingleLineView(std::string_view bytes)
{
    return ForView(bytes, false);
}

QString ForMultiLineView(std::string_view bytes)
{
    return ForView(bytes, true);
}

} // namespace widgets
