#include "console/ArrivalTime.h"

#include <QDateTime>

namespace console {

QString LocalTimeText(std::int64_t utcMicros)
{
    return QDateTime::fromMSecsSinceEpoch(utcMicros / 1000)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace console
