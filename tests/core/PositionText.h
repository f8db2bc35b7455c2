#pragma once

// Tables give positions in the text as (line, column), and failures print them that way.

#include "core/LogLines.h"

#include <QMetaType>
#include <QString>
#include <QTest>

Q_DECLARE_METATYPE(core::LogPosition)

inline core::LogPosition At(int line, int column)
{
    return {line, column};
}

namespace core {

inline char* toString(const LogPosition& position)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(position.line).arg(position.column));
}

} // namespace core
