#include "app/Program.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QSettings>

#include <cstdio>
#include <variant>

namespace app {

int RunProgram(int argc, char** argv)
{
    Identify();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* exit = std::get_if<EarlyExit>(&parsed)) {
        std::fputs(exit->text.toLocal8Bit().constData(), exit->code == 0 ? stdout : stderr);
        return exit->code;
    }

    // The command line is read already: Qt sees only the program's name.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    Identify();
    QSettings settings;
    MainWindow window;
    window.UseSettings(settings);
    window.Launch(std::get<LaunchOptions>(parsed));
    window.show();
    return QApplication::exec();
}

} // namespace app
