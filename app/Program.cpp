#include "app/Program.h"

#include "app/CommandLine.h"
#include "app/PlatformChoice.h"
#include "app/TApplication.h"
#include "app/TForm1.h"

#include <QCoreApplication>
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

    const LaunchOptions& options = std::get<LaunchOptions>(parsed);
    // Qt's own failure to find a display is an abort; this says what is missing, in one line.
    const PlatformChoice choice =
        ChoosePlatform(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")), options.platform, ProbeDisplays());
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
    TApplication application(qtArgc, qtArgv);
    QSettings settings;
    TForm1 form;
    form.UseSettings(settings);
    form.Launch(options);
    form.show();
    return TApplication::exec();
}

} // namespace app
