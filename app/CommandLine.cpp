#include "app/CommandLine.h"

#include "app/ListenAddress.h"
#include "app/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <limits>

namespace app {

namespace {

EarlyExit Refuse(QString reason)
{
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return {2, QStringLiteral("%1: %2 (see %1 --help)\n").arg(QCoreApplication::applicationName(), reason)};
}

} // namespace

std::optional<std::uint64_t> ParseByteSize(const QString& text)
{
    static const QString units = QStringLiteral("KMGT");
    QString digits = text.trimmed().toUpper();
    if (digits.endsWith(u'B'))
        digits.chop(1);
    int shift = 0;
    if (!digits.isEmpty() && units.contains(digits.back())) {
        shift = 10 * (int(units.indexOf(digits.back())) + 1);
        digits.chop(1);
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return std::nullopt;
    return std::uint64_t(value) << shift;
}

std::optional<std::uint64_t> ParseRecordingCap(const QString& text)
{
    const std::optional<std::uint64_t> bytes = ParseByteSize(text);
    if (!bytes || *bytes < (std::uint64_t(1) << 20))
        return std::nullopt;
    return bytes;
}

std::optional<int> ParseSilenceSeconds(const QString& text)
{
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > MaxSilenceSeconds)
        return std::nullopt;
    return seconds;
}

std::variant<LaunchOptions, EarlyExit> ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Monitors a text news feed that arrives as UDP datagrams: echoes each datagram, keeps a "
        "traffic log, scrolls bulletins in a ticker and keeps their history."));
    // Qt's own help option would offer --help-all for Qt's options, which this program does not pass on.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays these options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("Fill the port box with <port>: a number or a UDP service name."),
        QStringLiteral("port"));
    const QCommandLineOption listen({QStringLiteral("l"), QStringLiteral("listen")},
                                    QStringLiteral("Start listening as soon as the window is up."));
    const QCommandLineOption bind(
        QStringLiteral("bind"),
        QStringLiteral("Listen on one local IPv4 or IPv6 <address> instead of every "
                       "IPv4 address."),
        QStringLiteral("address"));
    const QCommandLineOption group(QStringLiteral("group"),
                                   QStringLiteral("Join the multicast group <address>, IPv4 or IPv6, on "
                                                  "<interface> if given; repeat for more groups."),
                                   QStringLiteral("address[%interface]"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Record every datagram read while listening (in "
                                                   "$XDG_STATE_HOME/dravik-demo)."));
    const QCommandLineOption noRecord(QStringLiteral("no-record"), QStringLiteral("Record nothing."));
    const QCommandLineOption recordCap(QStringLiteral("record-cap"),
                                       QStringLiteral("Let the recordings take at most <size> in all, such "
                                                      "as 500M or 2G (default 1G); the oldest go first."),
                                       QStringLiteral("size"));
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
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("With --find: only what arrived at or after <time>, local "
                       "time such as \"2026-12-15 16:00\", a date or a time of today."),
        QStringLiteral("time"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("With --find: only what arrived before <time>."),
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
    parser.addOptions({port, listen, follow, bind, group, record, noRecord, recordCap, silence, platform,
                       find, since, until, kind, matchCase, wholeWord, watch});

    if (!parser.parse(QStringList{QCoreApplication::applicationName()} + arguments))
        return Refuse(parser.errorText());
    if (parser.isSet(help))
        // Without an application object Qt cannot know the program's name.
        return EarlyExit{0, parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                      QCoreApplication::applicationName())};
    if (parser.isSet(version))
        return EarlyExit{0, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion())};
    if (!parser.positionalArguments().isEmpty())
        return Refuse(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front()));

    LaunchOptions options;
    if (parser.isSet(port))
        options.port = parser.value(port);
    options.listen = parser.isSet(listen);
    options.follow = parser.isSet(follow);
    if (options.listen && options.follow)
        return Refuse(QStringLiteral("--listen and --follow contradict each other"));
    if (parser.isSet(silence)) {
        options.silenceSeconds = ParseSilenceSeconds(parser.value(silence));
        if (!options.silenceSeconds)
            return Refuse(QStringLiteral("'%1' is no count of seconds from 0 to %2")
                              .arg(parser.value(silence))
                              .arg(MaxSilenceSeconds));
    }

    if (parser.isSet(bind))
        options.bind = parser.value(bind);
    if (parser.isSet(group))
        options.groups = parser.values(group);
    if (const QString problem =
            ListenAddressProblem(options.bind.value_or(QString()), options.groups.value_or(QStringList()));
        !problem.isEmpty())
        return Refuse(problem);

    if (parser.isSet(record) && parser.isSet(noRecord))
        return Refuse(QStringLiteral("--record and --no-record contradict each other"));
    if (parser.isSet(record) || parser.isSet(noRecord))
        options.recording = parser.isSet(record);
    if (parser.isSet(recordCap)) {
        const std::optional<std::uint64_t> cap = ParseRecordingCap(parser.value(recordCap));
        if (!cap)
            return Refuse(QStringLiteral("'%1' is no size of at least 1M").arg(parser.value(recordCap)));
        options.recordingCap = cap;
    }
    if (parser.isSet(platform)) {
        const QString name = parser.value(platform);
        if (name != u"xcb" && name != u"wayland")
            return Refuse(QStringLiteral("--platform takes xcb or wayland, not '%1'").arg(name));
        options.platform = name;
    }
    options.watchWords = parser.values(watch);
    if (options.watchWords.contains(QString()))
        return Refuse(QStringLiteral("--watch needs some text"));

    if (!parser.isSet(find)) {
        for (const QCommandLineOption* findOnly : {&since, &until, &kind, &matchCase, &wholeWord}) {
            if (parser.isSet(*findOnly))
                return Refuse(QStringLiteral("--%1 goes with --find").arg(findOnly->names().front()));
        }
        return options;
    }
    searchui::FindRequest request;
    request.text = parser.value(find);
    if (request.text.isEmpty())
        return Refuse(QStringLiteral("--find needs a text to find"));
    if (const QString problem = searchui::TextProblem(request.text); !problem.isEmpty())
        return Refuse(problem);
    request.matchCase = parser.isSet(matchCase);
    request.wholeWord = parser.isSet(wholeWord);
    for (auto [option, time] : {std::pair{&since, &request.sinceUtc}, std::pair{&until, &request.untilUtc}}) {
        if (!parser.isSet(*option))
            continue;
        *time = searchui::ParseLocalTime(parser.value(*option));
        if (!*time)
            return Refuse(QStringLiteral("'%1' is no time (write it as 2026-12-15 16:00, a date or a time)")
                              .arg(parser.value(*option)));
    }
    if (parser.isSet(kind)) {
        request.kinds = 0;
        for (const QString& name : parser.values(kind)) {
            const std::optional<search::Kind> chosen = search::KindFromName(name.toStdString());
            if (!chosen)
                return Refuse(QStringLiteral("'%1' is no kind of text (log, bulletin or raw)").arg(name));
            request.kinds |= unsigned(*chosen);
        }
    }
    options.find = request;
    return options;
}

} // namespace app
