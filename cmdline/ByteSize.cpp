#include "cmdline/ByteSize.h"

#include <limits>

namespace cmdline {

std::optional<std::uint64_t> ParseByteSize(const QString& text)
{
    static const QString units = QStringLiteral("KMGT");
    QString digits = text.trimmed().toUpper();
    if (digits.endsWith(u'B'))
        digits.chop(1);
    int shift = 0;
    if (!digits.isEmpty() && units.contains(digits.back())) {
        shift = 10 * (int(units.indexOf(digits.back())) + 1);
        digits.chop(1);
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return std::nullopt;
    return std::uint64_t(value) << shift;
}

std::optional<std::uint64_t> ParseRecordingCap(const QString& text)
{
    const std::optional<std::uint64_t> bytes = ParseByteSize(text);
    if (!bytes || *bytes < (std::uint64_t(1) << 20))
        return std::nullopt;
    return bytes;
}

} // namespace cmdline
