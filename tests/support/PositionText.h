#pragma once

// Tables give positions in the text as (line, column), and failures print them that way.

#include "logmodel/LogLines.h"

#include <QMetaType>
#include <QString>
#include <QTest>

Q_DECLARE_METATYPE(logmodel::LogPosition)

inline logmodel::LogPosition At(int line, int column)
{
    return {line, column};
}

namespace logmodel {

inline char* toString(const LogPosition& position)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(position.line).arg(position.column));
}

} // namespace logmodel
