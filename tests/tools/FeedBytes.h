#pragma once

// The tables hold QByteArray, which Qt Test prints readably with NUL and control bytes; these bridge
// to the std::string of the sender's library.

#include <QByteArray>

#include <string>
#include <string_view>

inline std::string_view AsView(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

inline QByteArray AsBytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}
