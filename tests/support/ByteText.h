#pragma once

// Qt Test prints QByteArray values readably, NUL and control bytes included, so the tables hold
// QByteArray and these bridge to the std::string of the library under test.

#include <QByteArray>

#include <string>
#include <string_view>

inline std::string_view AsView(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

inline QByteArray AsBytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

/// "L0", "L1"... each ending in CR LF: a log of `count` lines.
inline std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += 'L';
        text += std::to_string(i);
        text += "\r\n";
    }
    return text;
}
