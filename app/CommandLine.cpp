#include "app/CommandLine.h"

#include "cmdline/ListenOptions.h"
#include "cmdline/Silence.h"

#include <QCommandLineParser>

namespace app {

std::variant<LaunchOptions, EarlyExit> ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Monitors a text news feed that arrives as UDP datagrams: echoes each datagram, keeps a "
        "traffic log, scrolls bulletins in a ticker and keeps their history."));
    const cmdline::ListenOptions shared(
        QStringLiteral("Fill the port box with <port>: a number or a UDP service name."));
    parser.addOptions({shared.help, shared.version});
    const QCommandLineOption listen({QStringLiteral("l"), QStringLiteral("listen")},
                                    QStringLiteral("Start listening as soon as the window is up."));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Record every datagram read while listening (in "
                                                   "$XDG_STATE_HOME/dravik-demo)."));
    const QCommandLineOption noRecord(QStringLiteral("no-record"), QStringLiteral("Record nothing."));
    const QCommandLineOption follow(QStringLiteral("follow"),
                                    QStringLiteral("Follow the recordings a recorder writes, as they are "
                                                   "written, instead of listening."));
    const QCommandLineOption silence(QStringLiteral("silence"),
                                     QStringLiteral("Alert when no datagram has come for <seconds> while "
                                                    "listening or following; 0 for no alert."),
                                     QStringLiteral("seconds"));
    const QCommandLineOption watch(QStringLiteral("watch"),
                                   QStringLiteral("Watch for <text> in this run, whatever its case; repeat "
                                                  "for more."),
                                   QStringLiteral("text"));
    const QCommandLineOption platform(
        QStringLiteral("platform"),
        QStringLiteral("Show the window on <name>: xcb (X11; XWayland in a Wayland session) or wayland "
                       "(native). By default X11 where there is an X server, for the window's designed size "
                       "and place; Wayland where there is only Wayland. QT_QPA_PLATFORM overrides it."),
        QStringLiteral("name"));
    const QCommandLineOption find(
        QStringLiteral("find"),
        QStringLiteral("Search every recording for <text> and print one match a line "
                       "(time, sender, kind, text); no window. Exit code 0 when "
                       "something matched, 1 when nothing did."),
        QStringLiteral("text"));
    const QCommandLineOption exportPcapng(
        QStringLiteral("export-pcapng"),
        QStringLiteral("Write every recorded datagram to <file> as a pcapng capture, for Wireshark and "
                       "tcpdump (\"-\": standard output); no window. Exit code 0 when written, 1 when "
                       "nothing was recorded in the range, 2 when it could not be written."),
        QStringLiteral("file"));
    const QCommandLineOption open(
        QStringLiteral("open"),
        QStringLiteral("Play the recording <path>, or every recording in the folder <path> in time order as "
                       "one, in the window instead of listening."),
        QStringLiteral("path"));
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("With --find, --export-pcapng or --open: only what arrived at or after <time>, local "
                       "time such as \"2026-12-15 16:00\", a date or a time of today."),
        QStringLiteral("time"));
    const QCommandLineOption until(
        QStringLiteral("until"),
        QStringLiteral("With --find, --export-pcapng or --open: only what arrived before <time>."),
        QStringLiteral("time"));
    const QCommandLineOption kind(
        QStringLiteral("kind"),
        QStringLiteral("With --find: search the log entries, the bulletins as rewritten "
                       "or the raw datagrams; repeat for more (default: log and "
                       "bulletin)."),
        QStringLiteral("log|bulletin|raw"));
    const QCommandLineOption matchCase(QStringLiteral("match-case"),
                                       QStringLiteral("With --find: letters match only in the same case."));
    const QCommandLineOption wholeWord(QStringLiteral("whole-word"),
                                       QStringLiteral("With --find: match whole words only."));
    parser.addOptions({shared.port, listen, follow, open, shared.bind, shared.group, record, noRecord,
                       shared.recordCap, silence, platform, find, exportPcapng, since, until, kind, matchCase,
                       wholeWord, watch});

    if (auto exit = cmdline::ParseArguments(parser, shared, arguments))
        return *exit;

    LaunchOptions options;
    if (parser.isSet(shared.port))
        options.port = parser.value(shared.port);
    options.listen = parser.isSet(listen);
    options.follow = parser.isSet(follow);
    if (options.listen && options.follow)
        return cmdline::Refuse(QStringLiteral("--listen and --follow contradict each other"));
    if (auto exit = cmdline::ReadSilence(parser, silence, options.silence))
        return *exit;

    if (auto exit = cmdline::ReadListenAddress(parser, shared, options.bind, options.groups))
        return *exit;

    if (parser.isSet(record) && parser.isSet(noRecord))
        return cmdline::Refuse(QStringLiteral("--record and --no-record contradict each other"));
    if (parser.isSet(record) || parser.isSet(noRecord))
        options.recording = parser.isSet(record);
    if (auto exit = cmdline::ReadRecordingCap(parser, shared, options.recordingCap))
        return *exit;
    if (parser.isSet(platform)) {
        const QString name = parser.value(platform);
        if (name != u"xcb" && name != u"wayland")
            return cmdline::Refuse(QStringLiteral("--platform takes xcb or wayland, not '%1'").arg(name));
        options.platform = name;
    }
    options.watchWords = parser.values(watch);
    if (options.watchWords.contains(QString()))
        return cmdline::Refuse(QStringLiteral("--watch needs some text"));

    std::optional<std::int64_t> sinceUtc;
    std::optional<std::int64_t> untilUtc;
    for (auto [option, time] : {std::pair{&since, &sinceUtc}, std::pair{&until, &untilUtc}}) {
        if (!parser.isSet(*option))
            continue;
        if (!parser.isSet(find) && !parser.isSet(exportPcapng) && !parser.isSet(open))
            return cmdline::Refuse(QStringLiteral("--%1 goes with --find, --export-pcapng or --open")
                                       .arg(option->names().front()));
        *time = searchui::ParseLocalTime(parser.value(*option));
        if (!*time)
            return cmdline::Refuse(
                QStringLiteral("'%1' is no time (write it as 2026-12-15 16:00, a date or a time)")
                    .arg(parser.value(*option)));
    }
    if (parser.isSet(exportPcapng)) {
        if (parser.isSet(find))
            return cmdline::Refuse(QStringLiteral("--find and --export-pcapng exclude each other"));
        options.exportPcapng = searchui::ExportRequest{parser.value(exportPcapng), sinceUtc, untilUtc};
        if (options.exportPcapng->file.isEmpty())
            return cmdline::Refuse(QStringLiteral("--export-pcapng needs a file to write"));
    }
    if (parser.isSet(open)) {
        for (const QCommandLineOption* other : {&listen, &follow, &find, &exportPcapng}) {
            if (parser.isSet(*other))
                return cmdline::Refuse(
                    QStringLiteral("--open and --%1 contradict each other").arg(other->names().back()));
        }
        if (parser.value(open).isEmpty())
            return cmdline::Refuse(QStringLiteral("--open needs a recording or a folder"));
        options.open = playback::PlaybackRequest{{parser.value(open).toStdString()}, sinceUtc, untilUtc};
    }
    if (!parser.isSet(find)) {
        for (const QCommandLineOption* findOnly : {&kind, &matchCase, &wholeWord}) {
            if (parser.isSet(*findOnly))
                return cmdline::Refuse(
                    QStringLiteral("--%1 goes with --find").arg(findOnly->names().front()));
        }
        return options;
    }
    searchui::FindRequest request;
    request.text = parser.value(find);
    if (request.text.isEmpty())
        return cmdline::Refuse(QStringLiteral("--find needs a text to find"));
    if (const QString problem = searchui::TextProblem(request.text); !problem.isEmpty())
        return cmdline::Refuse(problem);
    request.matchCase = parser.isSet(matchCase);
    request.wholeWord = parser.isSet(wholeWord);
    request.sinceUtc = sinceUtc;
    request.untilUtc = untilUtc;
    if (parser.isSet(kind)) {
        request.kinds = 0;
        for (const QString& name : parser.values(kind)) {
            const std::optional<search::Kind> chosen = search::KindFromName(name.toStdString());
            if (!chosen)
                return cmdline::Refuse(
                    QStringLiteral("'%1' is no kind of text (log, bulletin or raw)").arg(name));
            request.kinds |= unsigned(*chosen);
        }
    }
    options.find = request;
    return options;
}

} // namespace app
