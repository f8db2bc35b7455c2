// Throughput and responsiveness of the real window under paced feeds, with the traffic log at its cap.
// Every rate gets a window of its own, so the history one rate leaves behind does not weigh on the next.
// The window records every datagram it reads, as it does by default; after each rate its recordings are
// read back to see how many of the datagrams handled they kept, then removed.
//
//   bench_window [--rates 5000,10000,...] [--seconds S] [--flood COUNT] [--idle S] [--record on|off]
//                [--watch N]
// `--record off` measures what the recording costs: the windows then keep nothing. `--watch N` gives each
// window N watch entries (see WatchEntries), to compare with the same run without them.

#include "bench/BenchSupport.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/FeedSession.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "console/ConsoleView.h"
#include "tests/app/WindowControls.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/TickerCounter.h"
#include "ticker/Ticker.h"
#include "watch/WatchDesk.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using app::MainWindow;

namespace {

// A generated datagram's share of a recording: its arrival line and its line, with room to spare.
constexpr std::uint64_t kRecordedBytesPerDatagram = 1024;

struct Settings {
    std::vector<double> rates{5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 50000, 60000};
    double seconds = 10;
    std::uint64_t floodCount = 300000;
    double idleSeconds = 5;
    bool record = true;
    int watchEntries = 0;
};

/// `count` entries: phrases, whole words and regular expressions in turn, none of which the generated feed
/// holds; the phrases and whole words watch the log entries as well as the bulletins, the regular
/// expressions the bulletins only (each costs a pass of its own over every text it watches). The last one
/// is a phrase every generated bulletin holds, so its marks, notifications and announcements are part of
/// the cost.
QList<watch::WatchEntry> WatchEntries(int count)
{
    QList<watch::WatchEntry> entries;
    for (int i = 0; i + 1 < count; ++i) {
        const QString number = QString::number(i).rightJustified(2, u'0');
        switch (i % 3) {
        case 0:
            entries.append({QStringLiteral("storm warning %1").arg(number), false, false, true});
            break;
        case 1:
            entries.append({QStringLiteral("term%1").arg(number), false, true, true});
            break;
        default:
            entries.append({QStringLiteral("\\bcode%1-[0-9]+").arg(number), true, false, false});
            break;
        }
    }
    if (count > 0)
        entries.append({QStringLiteral("kivo index"), false, false, false});
    return entries;
}

struct Outcome {
    bool valid = false;
    double rate = 0;
    double achieved = 0;
    long long lost = 0;
};

/// A window as the operator sees it under load: shown, the log at its cap, listening on a free port.
struct LoadedWindow {
    bench::ReceiveTally tally;
    long long bulletins = 0;
    std::unique_ptr<MainWindow> form;
    std::optional<WindowControls> ui;
    std::optional<load::TickerCounter> tickerCounts;
    std::optional<load::PaintCounter> logPaints;
    int port = 0;

    /// `recordingBytes`: what this window's recording may need; the cap is raised to it, so no recording of
    /// this window's is removed to make room.
    bool Open(bool record, std::uint64_t recordingBytes = 0, int watchEntries = 0)
    {
        form = std::make_unique<MainWindow>(bench::CountingSocketApi(tally));
        form->findChild<watch::WatchDesk*>()->SetRemembered(WatchEntries(watchEntries));
        app::LaunchOptions options;
        options.recording = record;
        options.recordingCap = std::max(app::Settings{}.recordingCap, recordingBytes);
        form->Launch(options);
        ui.emplace(*form);
        tickerCounts.emplace(*ui->ticker);
        logPaints.emplace(*ui->trafficLog->viewport());
        // Counted on the way to the real beep, so the bulletin path costs what it does in the program.
        form->SetBeep([this] {
            ++bulletins;
            QApplication::beep();
        });
        bench::ShowAndSettle(*form);
        bench::FillLogToCap(*form);
        port = bench::FreeUdpPort();
        if (!bench::StartListening(*form, port)) {
            std::fprintf(stderr, "bench_window: the window does not listen on port %d\n", port);
            return false;
        }
        bench::RunFor(300);
        return true;
    }

    bool Recording() const
    {
        const auto* record = form->findChild<QAction*>(QStringLiteral("record"));
        return record != nullptr && record->isChecked();
    }

    /// Stops listening, which writes out what the recording still holds on its own thread, and reads the
    /// recordings once it is done.
    bench::RecordingTally StopAndCountRecordings(const QString& folder)
    {
        ui->stopButton->click();
        if (!load::RunUntil([this] { return form->Session().ClosingRecordings() == 0; }, 60000))
            std::fprintf(stderr, "bench_window: the recording was still being written out after 60 s\n");
        const bench::RecordingTally kept = bench::CountRecordings(folder);
        bench::RemoveRecordings(folder);
        return kept;
    }
};

// CPU time of the recording's writer thread, which names itself "recorder"; 0 where it does not.
double RecorderCpuSeconds()
{
    double seconds = 0;
    for (const auto& [name, used] : bench::ThreadCpuSeconds())
        if (name.starts_with("recorder "))
            seconds += used;
    return seconds;
}

/// The figures of windows with watch entries are named apart: "window_watch50.rate20000.lost".
std::string Prefix(const Settings& settings)
{
    return settings.watchEntries > 0 ? "window_watch" + std::to_string(settings.watchEntries) : "window";
}

std::string Key(const Settings& settings, double rate, const char* what)
{
    return Prefix(settings) + ".rate" + std::to_string(static_cast<long long>(rate)) + "." + what;
}

Outcome RunRate(double rate, const Settings& settings, bench::LatenessProbe& probe, const QString& recordings)
{
    Outcome outcome;
    outcome.rate = rate;
    const auto count = static_cast<std::uint64_t>(rate * settings.seconds);
    LoadedWindow window;
    if (!window.Open(settings.record, 2 * count * kRecordedBytesPerDatagram, settings.watchEntries))
        return outcome;

    bench::Clock::time_point start;
    long long stepsBefore = 0;
    long long framesBefore = 0;
    double cpuBefore = 0;
    double recorderBefore = 0;
    std::uint64_t handledBefore = 0;
    const bench::FeedRun feed = bench::RunFeed(bench::GeneratedTraffic(window.port, rate, count), [&] {
        start = bench::Clock::now();
        stepsBefore = window.tickerCounts->Steps();
        framesBefore = window.logPaints->Count();
        cpuBefore = bench::ProcessCpuSeconds();
        recorderBefore = RecorderCpuSeconds();
        handledBefore = window.tally.datagrams;
        probe.Reset();
    });
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    const double handledWhileTimed = double(window.tally.datagrams - handledBefore);
    // Every thread of the window's process, the recording's included, while the feed ran.
    const double cpu = 100 * (bench::ProcessCpuSeconds() - cpuBefore) / seconds;
    const double recorderCpu = 100 * (RecorderCpuSeconds() - recorderBefore) / seconds;
    const double worst = probe.WorstMilliseconds();
    const double p99 = probe.P99Milliseconds();
    const double worstAt = probe.WorstEndedAt();
    const double steps = double(window.tickerCounts->Steps() - stepsBefore) / seconds;
    const double frames = double(window.logPaints->Count() - framesBefore) / seconds;

    // What is still queued is not lost: it is handled once the feed stops.
    bench::RunUntilQuiet(window.tally.datagrams, 500, 60000);
    const long drops = bench::UdpDrops(window.port);
    const bool recording = window.Recording();
    const bench::RecordingTally kept = window.StopAndCountRecordings(recordings);
    if (!feed.ok) {
        std::fprintf(stderr, "bench_window: the sender failed at %.0f/s: %s\n", rate,
                     qPrintable(feed.summary));
        return outcome;
    }
    outcome.valid = true;
    outcome.achieved = feed.senderSeconds > 0 ? double(feed.sent) / feed.senderSeconds : 0;
    outcome.lost = static_cast<long long>(feed.sent) - static_cast<long long>(window.tally.datagrams);

    std::printf(
        "rate %6.0f/s: sent %8llu at %7.0f/s (%llu failed), handled %8llu, lost %7lld (kernel drops %ld), "
        "bulletins %6lld, log %d lines, worst stall %6.1f ms (p99 %5.1f, ended at %.3f s), ticker %5.1f "
        "steps/s, "
        "log view %5.1f frames/s, cpu %5.1f%% of a core (recorder's thread %4.1f%%)\n",
        rate, static_cast<unsigned long long>(feed.sent), outcome.achieved,
        static_cast<unsigned long long>(feed.failed), static_cast<unsigned long long>(window.tally.datagrams),
        outcome.lost, drops, window.bulletins, window.ui->trafficLog->LineCount(), worst, p99, worstAt, steps,
        frames, cpu, recorderCpu);
    const double handled = double(window.tally.datagrams);
    const double recordedShare = handled > 0 ? double(kept.arrivals) / handled : 0;
    std::printf("  recording %s: %llu of the %llu handled kept (%.6f), %llu not kept as its notes say, "
                "%d files, %.1f MiB\n",
                recording ? "on" : "OFF", static_cast<unsigned long long>(kept.arrivals),
                static_cast<unsigned long long>(window.tally.datagrams), recordedShare,
                static_cast<unsigned long long>(kept.notKept), kept.files, double(kept.bytes) / (1 << 20));
    bench::Figure(Key(settings, rate, "achieved"), outcome.achieved);
    bench::Figure(Key(settings, rate, "lost"), double(outcome.lost));
    bench::Figure(Key(settings, rate, "stall_ms"), worst);
    bench::Figure(Key(settings, rate, "stall_p99_ms"), p99);
    bench::Figure(Key(settings, rate, "ticker_steps_per_s"), steps);
    bench::Figure(Key(settings, rate, "log_frames_per_s"), frames);
    bench::Figure(Key(settings, rate, "cpu_percent"), cpu);
    bench::Figure(Key(settings, rate, "recorder_cpu_percent"), recorderCpu);
    // The same CPU time a datagram handled: what the machine's other load changes least.
    bench::Figure(Key(settings, rate, "cpu_us_per_datagram"),
                  handledWhileTimed > 0 ? cpu * seconds * 1e4 / handledWhileTimed : 0);
    bench::Figure(Key(settings, rate, "recorded_ratio"), recordedShare);
    bench::Figure(Key(settings, rate, "not_kept"), double(kept.notKept));
    return outcome;
}

void RunIdle(const Settings& settings, bench::LatenessProbe& probe, const QString& recordings)
{
    LoadedWindow window;
    if (!window.Open(settings.record, 0, settings.watchEntries))
        return;
    const long long stepsBefore = window.tickerCounts->Steps();
    probe.Reset();
    const auto start = bench::Clock::now();
    bench::RunFor(int(settings.idleSeconds * 1000));
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    const double steps = double(window.tickerCounts->Steps() - stepsBefore) / seconds;
    std::printf("idle: worst stall %.1f ms (p99 %.1f), ticker %.1f steps/s, receive queue %d bytes granted\n",
                probe.WorstMilliseconds(), probe.P99Milliseconds(), steps, window.tally.grantedReceiveBuffer);
    bench::Figure(Prefix(settings) + ".idle.stall_ms", probe.WorstMilliseconds());
    bench::Figure(Prefix(settings) + ".idle.ticker_steps_per_s", steps);
    window.StopAndCountRecordings(recordings);
}

void RunFlood(const Settings& settings, const QString& recordings)
{
    LoadedWindow window;
    if (!window.Open(settings.record, 2 * settings.floodCount * kRecordedBytesPerDatagram,
                     settings.watchEntries))
        return;
    const bench::FeedRun feed = bench::RunFeed(bench::GeneratedTraffic(window.port, 0, settings.floodCount));
    bench::RunUntilQuiet(window.tally.datagrams, 500, 120000);
    const auto& tally = window.tally;
    const double busy = std::chrono::duration<double>(tally.last - tally.first).count();
    const double handled = busy > 0 ? double(tally.datagrams - 1) / busy : 0;
    const bench::RecordingTally kept = window.StopAndCountRecordings(recordings);
    std::printf(
        "flood: sent %llu in %.2f s, handled %llu at %.0f/s while busy; recorded %llu, %llu not kept\n",
        static_cast<unsigned long long>(feed.sent), feed.senderSeconds,
        static_cast<unsigned long long>(tally.datagrams), handled,
        static_cast<unsigned long long>(kept.arrivals), static_cast<unsigned long long>(kept.notKept));
    bench::Figure(Prefix(settings) + ".flood.handled_per_s", handled);
}

} // namespace

int main(int argc, char** argv)
{
    bench::ChoosePlatform();
    const bench::PrivateRecordings recordings;
    if (!recordings.Ok())
        return 1;
    QApplication application(argc, argv);
    app::Identify();
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rates") == 0)
            settings.rates = bench::ParseRates(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood") == 0)
            settings.floodCount = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--idle") == 0)
            settings.idleSeconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--record") == 0)
            settings.record = std::strcmp(argv[i + 1], "off") != 0;
        else if (std::strcmp(argv[i], "--watch") == 0)
            settings.watchEntries = std::atoi(argv[i + 1]);
    }
    std::printf("bench_window on %s, %.0f s per rate, %d watch entries\n",
                qPrintable(QGuiApplication::platformName()), settings.seconds, settings.watchEntries);

    bench::LatenessProbe probe;
    if (settings.idleSeconds > 0)
        RunIdle(settings, probe, recordings.Folder());

    // The highest rate up to which no rate lost anything.
    double zeroLoss = 0;
    bool stillClean = true;
    for (const double rate : settings.rates) {
        const Outcome outcome = RunRate(rate, settings, probe, recordings.Folder());
        stillClean = stillClean && outcome.valid && outcome.lost == 0;
        if (stillClean)
            zeroLoss = rate;
    }
    std::printf("highest rate with no loss at it or below: %.0f/s%s\n", zeroLoss,
                stillClean ? " (the top of the sweep: a lower bound)" : "");
    bench::Figure(Prefix(settings) + ".zero_loss_rate", zeroLoss);
    bench::Figure(Prefix(settings) + ".top_rate_clean", stillClean ? 1 : 0);

    if (settings.floodCount > 0)
        RunFlood(settings, recordings.Folder());
    return 0;
}
