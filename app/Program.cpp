#include "app/Program.h"

#include "app/CommandLine.h"
#include "app/Settings.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "searchui/FindCommand.h"

#include <QSettings>

#include <cstdio>
#include <variant>

namespace app {

int RunProgram(int argc, char** argv)
{
    TApplication::Identify();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = ParseCommandLine(arguments);
    if (const auto* exit = std::get_if<EarlyExit>(&parsed)) {
        std::fputs(exit->text.toLocal8Bit().constData(), exit->code == 0 ? stdout : stderr);
        return exit->code;
    }

    // A search for scripts needs no window, nor a display.
    if (const auto& options = std::get<LaunchOptions>(parsed); options.find)
        return searchui::RunFindCommand(*options.find, RecordingFolder(), stdout);

    // The command line is read already: Qt sees only the program's name.
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    QSettings settings;
    TForm1 form;
    form.UseSettings(settings);
    form.Launch(std::get<LaunchOptions>(parsed));
    form.show();
    return TApplication::exec();
}

} // namespace app
