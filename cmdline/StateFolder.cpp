#include "cmdline/StateFolder.h"

#include <QDir>

namespace cmdline {

QString RecordingFolder()
{
    // The XDG rule: a relative path in the variable is to be ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/dravik-demo"));
}

} // namespace cmdline
