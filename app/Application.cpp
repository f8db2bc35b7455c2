#include "app/Application.h"

#include "widgets/Handler.h"

#include <QThread>

#include <exception>

namespace app {

void Identify()
{
    QCoreApplication::setApplicationName(QStringLiteral("dravik-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DRAVIK_VERSION));
    // Settings live in $XDG_CONFIG_HOME/dravik-demo/dravik-demo.conf.
    QCoreApplication::setOrganizationName(QStringLiteral("dravik-demo"));
    QGuiApplication::setApplicationDisplayName(Title());
}

QString Title()
{
    return QStringLiteral("Dravik Demo");
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A box belongs to the user-interface thread; elsewhere the exception goes on as it would have.
        if (QThread::currentThread() != thread())
            throw;
        widgets::ShowEscaped(std::current_exception(), receiver);
        return false;
    }
}

} // namespace app
