#include "cmdline/ListenOptions.h"

#include "cmdline/ByteSize.h"
#include "cmdline/ListenAddress.h"

#include <QCoreApplication>

namespace cmdline {

EarlyExit Refuse(QString reason)
{
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return {2, QStringLiteral("%1: %2 (see %1 --help)\n").arg(QCoreApplication::applicationName(), reason)};
}

// Qt's own help option would offer --help-all for Qt's options, which neither program passes on; Qt's
// version option is this one.
ListenOptions::ListenOptions(const QString& portHelp)
    : help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays these options.")),
      version({QStringLiteral("v"), QStringLiteral("version")},
              QStringLiteral("Displays version information.")),
      port({QStringLiteral("p"), QStringLiteral("port")}, portHelp, QStringLiteral("port")),
      bind(QStringLiteral("bind"),
           QStringLiteral("Listen on one local IPv4 or IPv6 <address> instead of every "
                          "IPv4 address."),
           QStringLiteral("address")),
      group(QStringLiteral("group"),
            QStringLiteral("Join the multicast group <address>, IPv4 or IPv6, on "
                           "<interface> if given; repeat for more groups."),
            QStringLiteral("address[%interface]")),
      recordCap(QStringLiteral("record-cap"),
                QStringLiteral("Let the recordings take at most <size> in all, such "
                               "as 500M or 2G (default 1G); the oldest go first."),
                QStringLiteral("size"))
{
}

std::optional<EarlyExit> ParseArguments(QCommandLineParser& parser, const ListenOptions& options,
                                        const QStringList& arguments)
{
    if (!parser.parse(QStringList{QCoreApplication::applicationName()} + arguments))
        return Refuse(parser.errorText());
    if (parser.isSet(options.help))
        // Without an application object Qt cannot know the program's name.
        return EarlyExit{0, parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                      QCoreApplication::applicationName())};
    if (parser.isSet(options.version))
        return EarlyExit{0, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion())};
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front()));
    return std::nullopt;
}

std::optional<EarlyExit> ReadListenAddress(const QCommandLineParser& parser, const ListenOptions& options,
                                           std::optional<QString>& bind, std::optional<QStringList>& groups)
{
    if (parser.isSet(options.bind))
        bind = parser.value(options.bind);
    if (parser.isSet(options.group))
        groups = parser.values(options.group);
    if (const QString problem =
            ListenAddressProblem(bind.value_or(QString()), groups.value_or(QStringList()));
        !problem.isEmpty())
        return Refuse(problem);
    return std::nullopt;
}

std::optional<EarlyExit> ReadRecordingCap(const QCommandLineParser& parser, const ListenOptions& options,
                                          std::optional<std::uint64_t>& cap)
{
    if (!parser.isSet(options.recordCap))
        return std::nullopt;
    cap = ParseRecordingCap(parser.value(options.recordCap));
    if (!cap)
        return Refuse(QStringLiteral("'%1' is no size of at least 1M").arg(parser.value(options.recordCap)));
    return std::nullopt;
}

} // namespace cmdline
