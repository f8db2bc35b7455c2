#include "recorder/RecorderProgram.h"

#include "cmdline/StateFolder.h"
#include "feed/FeedRecordLines.h"
#include "recorder/ListeningSocket.h"
#include "recorder/Reader.h"
#include "recorder/RecorderOptions.h"
#include "recorder/Status.h"
#include "recorder/SystemdNotifier.h"
#include "recording/Recorder.h"
#include "recording/RecorderPresence.h"
#include "recording/RecordingNotes.h"

#include <QCoreApplication>

#include <linux/sock_diag.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

namespace recorder {

namespace {

using Clock = std::chrono::steady_clock;

// A follower of the recording sees a datagram within 100 ms of its arrival only if the file has it first.
constexpr std::chrono::milliseconds kFlushPeriod{20};
// How often STATUS= is told, and the most between two WATCHDOG=1.
constexpr std::chrono::milliseconds kTick{1000};
// As the window: at the end, how long the recording may take to write out what it holds.
constexpr std::chrono::seconds kExitPatience{5};

void Say(const std::string& text)
{
    const std::string line = "dravik-recorder: " + text + '\n';
    std::fputs(line.c_str(), stderr);
}

std::uint32_t SocketDrops(int socket)
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0 ||
        size < (SK_MEMINFO_DROPS + 1) * sizeof memory[0])
        return 0;
    return memory[SK_MEMINFO_DROPS];
}

recording::RecorderInfo Announcement(const ListeningSocket& socket, const RecorderOptions& options)
{
    recording::RecorderInfo info;
    info.port = socket.Port();
    info.bind = net::AddressText(socket.Address());
    info.groups = options.groupTexts;
    return info;
}

// What the recorders before this one lost, for the first file to say; and where the count of the
// system's drops stood when the one before on the same socket last told it.
std::vector<std::string> LostBefore(const recording::RecorderPresence& presence,
                                    const ListeningSocket& socket, std::uint32_t dropsNow,
                                    std::uint32_t& dropsSince)
{
    std::vector<std::string> notes;
    dropsSince = dropsNow;
    const std::string bind = net::AddressText(socket.Address());
    for (const recording::GoneRecorder& gone : presence.Gone()) {
        const recording::RecorderCounts& counts = gone.counts;
        // One that ended in order said in its own recording what it could not keep.
        if (!counts.retired)
            notes.push_back(recording::LostByRecorderNote(
                gone.info.pid, gone.info.port,
                counts.read > counts.settled ? counts.read - counts.settled : 0));
        // Only systemd's socket outlives its recorder: then the drops since the last word of the one
        // before are this one's to note.
        if (socket.FromSystemd() && gone.info.port == socket.Port() && gone.info.bind == bind &&
            counts.systemDrops <= dropsNow)
            dropsSince = std::min<std::uint32_t>(dropsSince, std::uint32_t(counts.systemDrops));
    }
    return notes;
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace

int RunRecorder(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("dravik-recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DRAVIK_VERSION));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto parsed = ParseRecorderCommandLine(arguments, &LookUpUdpService);
    if (const auto* exit = std::get_if<cmdline::EarlyExit>(&parsed)) {
        std::fputs(exit->text.toLocal8Bit().constData(), exit->code == 0 ? stdout : stderr);
        return exit->code;
    }
    const RecorderOptions& options = std::get<RecorderOptions>(parsed);

    // Blocked before any thread begins, so every thread leaves them to the one that reads them here.
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&endings, signal);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    const int endingSignals = ::signalfd(-1, &endings, SFD_CLOEXEC);
    if (endingSignals < 0) {
        Say(std::string("cannot take the endingSignals: ") + std::strerror(errno));
        return EXIT_FAILURE;
    }

    auto opened = ListeningSocket::Open(options);
    if (const auto* failure = std::get_if<std::string>(&opened)) {
        Say(*failure);
        return EXIT_FAILURE;
    }
    const ListeningSocket& socket = std::get<ListeningSocket>(opened);
    if (socket.FromSystemd() && options.addressGiven)
        Say("--port and --bind are passed over: the socket systemd handed over is bound already");

    const std::string folder = cmdline::RecordingFolder().toStdString();
    recording::RecorderPresence presence(folder, Announcement(socket, options));
    if (presence.Error() != 0)
        Say("cannot announce the recorder in " + folder + ": " + std::strerror(presence.Error()) +
            "; windows will not know who holds the port");

    const std::uint32_t dropsNow = SocketDrops(socket.Descriptor());
    std::uint32_t dropsSince = dropsNow;
    recording::RecorderSettings settings;
    settings.folder = folder;
    settings.capBytes = options.recordingCap;
    settings.flushPeriod = kFlushPeriod;
    settings.silenceAfter = options.silence;
    settings.fileNotes = {recording::ListeningNote(net::EndpointText(socket.Address(), socket.Port()),
                                                   net::GroupTexts(options.groups))};
    settings.openingNotes = LostBefore(presence, socket, dropsNow, dropsSince);
    for (const std::string& note : settings.openingNotes)
        Say(note);
    recording::Recorder recording(settings, [](const std::string& text) { Say(text); });
    recording.NoteSystemDrops(dropsSince);

    SystemdNotifier notifier;
    const std::chrono::milliseconds tick = std::min<std::chrono::milliseconds>(
        kTick, notifier.WatchdogPeriod()
                   ? std::chrono::duration_cast<std::chrono::milliseconds>(*notifier.WatchdogPeriod() / 3)
                   : kTick);
    Reader reader(socket.Descriptor(), recording, presence, dropsSince);
    reader.AwaitReading();

    const auto status = [&](const std::string& trouble) {
        StatusFigures figures;
        figures.listening = socket.Describe();
        figures.kept = recording.Kept();
        figures.notKept = recording.NotKept();
        figures.systemDrops = reader.SystemDrops() - dropsSince;
        figures.tooLong = reader.TooLong();
        figures.trouble = trouble;
        const std::int64_t silent = feed::NowUtcMicros() - reader.LastArrivalMicros();
        if (options.silence.count() > 0 && silent >= options.silence.count() * 1'000'000)
            figures.silentFor = std::chrono::seconds(silent / 1'000'000);
        return StatusText(figures);
    };
    notifier.Ready(status({}));
    Say("recording " + socket.Describe() + " into " + folder);

    std::string why;
    int code = EXIT_SUCCESS;
    while (why.empty()) {
        pollfd watched{endingSignals, POLLIN, 0};
        const int ready = ::poll(&watched, 1, int(tick.count()));
        if (ready > 0) {
            signalfd_siginfo signal{};
            if (::read(endingSignals, &signal, sizeof signal) == ssize_t(sizeof signal))
                why = "dravik-recorder got " + SignalName(int(signal.ssi_signo));
            continue;
        }
        const std::string trouble =
            Unhealthy({Clock::now(), reader.LastRound(), recording.LastMoved(), reader.Reading()});
        if (!reader.Reading()) {
            why = reader.Failure();
            code = EXIT_FAILURE;
            Say(why);
            continue;
        }
        notifier.Status(status(trouble));
        if (trouble.empty())
            notifier.Watchdog();
    }

    notifier.Stopping("Stopping: " + why);
    reader.Stop();
    recording.Finish(why);
    if (!recording.AwaitFinished(Clock::now() + kExitPatience)) {
        // As the window: a disk that never answers cannot be waited for; the file, without its closing
        // note, is named unfinished by the next recording.
        Say("the recordings' disk did not answer within " + std::to_string(kExitPatience.count()) +
            " s; what they still held is not kept");
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
    recording.Close(why);
    // systemd's socket goes on without a reader: the next recorder counts its drops from here.
    if (socket.FromSystemd())
        presence.Retire();
    Say("stopped (" + why + "): " + std::to_string(recording.Kept()) + " kept, " +
        std::to_string(recording.NotKept()) + " not kept");
    ::close(endingSignals);
    return code;
}

} // namespace recorder
