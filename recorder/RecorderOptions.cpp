#include "recorder/RecorderOptions.h"

#include "cmdline/ListenAddress.h"
#include "cmdline/Silence.h"
#include "feed/PortText.h"

#include <QCommandLineParser>

#include <netdb.h>
#include <netinet/in.h>

namespace recorder {

std::optional<std::uint16_t> LookUpUdpService(const std::string& name)
{
    // The C interface would stop at an embedded NUL and match a shorter name.
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    const servent* service = ::getservbyname(name.c_str(), "udp");
    if (service == nullptr)
        return std::nullopt;
    return ntohs(static_cast<std::uint16_t>(service->s_port));
}

std::variant<RecorderOptions, cmdline::EarlyExit> ParseRecorderCommandLine(const QStringList& arguments,
                                                                           ServiceLookup service)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Records every datagram of a UDP news feed into the recordings of dravik-demo "
                       "($XDG_STATE_HOME/dravik-demo), without a window: by hand, or run by systemd on the "
                       "socket it hands over (dravik-recorder.socket). SIGTERM, SIGINT and SIGHUP end the "
                       "recording in order."));
    const cmdline::ListenOptions shared(
        QStringLiteral("Listen on <port>: a number or a UDP service name (default 5555). Not with a "
                       "socket from systemd, which is bound already."));
    const QCommandLineOption silence(
        QStringLiteral("silence"),
        QStringLiteral("Note in the recording, and tell systemd, when no datagram has come for "
                       "<seconds> (default: never)."),
        QStringLiteral("seconds"));
    parser.addOptions(
        {shared.help, shared.version, shared.port, shared.bind, shared.group, shared.recordCap, silence});

    if (auto exit = cmdline::ParseArguments(parser, shared, arguments))
        return *exit;

    RecorderOptions options;
    if (parser.isSet(shared.port)) {
        const std::string text = parser.value(shared.port).toStdString();
        const std::optional<std::uint16_t> port = feed::PortNumber(text, service(text));
        if (!port)
            return cmdline::Refuse(QString::fromStdString(feed::NotAValidIntegerMessage(text)));
        options.port = *port;
    }
    std::optional<QString> bind;
    std::optional<QStringList> groups;
    if (auto exit = cmdline::ReadListenAddress(parser, shared, bind, groups))
        return *exit;
    options.addressGiven = parser.isSet(shared.port) || bind.has_value();
    options.bind = cmdline::BindAddress(bind.value_or(QString()));
    options.groups = cmdline::Groups(groups.value_or(QStringList()));
    for (const QString& group : groups.value_or(QStringList()))
        options.groupTexts.push_back(group.toStdString());
    std::optional<std::uint64_t> cap;
    if (auto exit = cmdline::ReadRecordingCap(parser, shared, cap))
        return *exit;
    options.recordingCap = cap.value_or(options.recordingCap);
    std::optional<std::chrono::seconds> silent;
    if (auto exit = cmdline::ReadSilence(parser, silence, silent))
        return *exit;
    options.silence = silent.value_or(options.silence);
    return options;
}

} // namespace recorder
