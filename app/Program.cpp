#include "app/Program.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/PlatformChoice.h"
#include "app/UnixSignals.h"
#include "searchui/ExportCommand.h"
#include "searchui/FindCommand.h"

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

    const LaunchOptions& options = std::get<LaunchOptions>(parsed);
    // A search or an export for scripts needs no window, nor a display.
    if (options.find)
        return searchui::RunFindCommand(*options.find, RecordingFolder(), stdout);
    if (options.exportPcapng)
        return searchui::RunExportCommand(*options.exportPcapng, RecordingFolder(), stderr);

    // Qt's own failure to find a display is an abort; this says what is missing, in one line.
    const PlatformChoice choice = ChoosePlatform(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")),
                                                 options.platform, x11::ProbeDisplays());
    if (!choice.problem.isEmpty()) {
        const QString line =
            QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), choice.problem);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return 1;
    }

    // The command line is read already: Qt sees only the program's name and the chosen platform.
    QByteArray platform = choice.platform.toLatin1();
    char platformOption[] = "-platform";
    char* qtArgv[] = {argv[0], platformOption, platform.data(), nullptr};
    int qtArgc = platform.isEmpty() ? 1 : 3;
    Application application(qtArgc, qtArgv);
    Identify();
    UnixSignals unixSignals;
    QSettings settings;
    MainWindow window;
    unixSignals.CloseOnSignal(window);
    window.UseSettings(settings);
    window.Launch(options);
    window.show();
    return QApplication::exec();
}

} // namespace app
