// The window's CPU time as a share of one core: shown and idle with only the ticker moving, idle while
// minimised, where nobody sees the ticker, then with the traffic log at its cap under a steady 100 and then
// 1,000 datagrams a second, each recorded as the window does by default. The sender's own time, and the X
// server's when bench/run.sh says which process it is ($BENCH_XSERVER_PID), are shown beside it but are
// not the window's.
//
//   bench_cpu [--seconds S] [--low-rate N] [--rate N]

#include "bench/BenchSupport.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "console/ConsoleView.h"
#include "tests/app/WindowControls.h"
#include "tests/support/TickerCounter.h"
#include "ticker/Ticker.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using app::MainWindow;

namespace {

long XServerPid()
{
    const char* pid = std::getenv("BENCH_XSERVER_PID");
    return pid != nullptr ? std::atol(pid) : 0;
}

/// CPU time of the process, its threads and the X server from one moment to another.
class CpuWindow {
public:
    void Start()
    {
        wall_ = bench::Clock::now();
        cpu_ = bench::ProcessCpuSeconds();
        threads_.clear();
        for (const auto& [name, seconds] : bench::ThreadCpuSeconds())
            threads_[name] = seconds;
        xserver_ = XServerPid() > 0 ? bench::OtherProcessCpuSeconds(XServerPid()) : -1;
    }

    /// Prints the shares and returns the process's, in percent of one core.
    double Stop(const char* what)
    {
        const double wall = std::chrono::duration<double>(bench::Clock::now() - wall_).count();
        const double percent = 100 * (bench::ProcessCpuSeconds() - cpu_) / wall;
        std::printf("%s: %.2f%% of one core over %.1f s\n", what, percent, wall);
        const std::string self = " [" + std::to_string(getpid()) + "]";
        for (const auto& [name, seconds] : bench::ThreadCpuSeconds()) {
            const auto before = threads_.find(name);
            const double used = seconds - (before != threads_.end() ? before->second : 0);
            if (used > 0)
                std::printf("  thread %-32s %6.2f%%%s\n", name.c_str(), 100 * used / wall,
                            name.size() > self.size() &&
                                    name.compare(name.size() - self.size(), self.size(), self) == 0
                                ? " (UI thread)"
                                : "");
        }
        if (xserver_ >= 0)
            std::printf("  X server (not counted)            %6.2f%%\n",
                        100 * (bench::OtherProcessCpuSeconds(XServerPid()) - xserver_) / wall);
        return percent;
    }

private:
    bench::Clock::time_point wall_;
    double cpu_ = 0;
    std::map<std::string, double> threads_;
    double xserver_ = -1;
};

struct Loaded {
    bool ok = false;
    double percent = 0;
    double lost = 0;
};

/// The window's share of a core while the sender keeps `rate` datagrams a second for `seconds`.
Loaded RunLoad(CpuWindow& cpu, const bench::ReceiveTally& tally, int port, double rate, double seconds)
{
    const std::uint64_t before = tally.datagrams;
    const auto count = static_cast<std::uint64_t>(rate * seconds);
    const bench::FeedRun feed =
        bench::RunFeed(bench::GeneratedTraffic(port, rate, count), [&cpu] { cpu.Start(); });
    char what[64];
    std::snprintf(what, sizeof what, "%.0f datagrams/s, log at its cap", rate);
    Loaded loaded;
    loaded.percent = cpu.Stop(what);
    bench::RunUntilQuiet(tally.datagrams, 500, 30000);
    const std::uint64_t handled = tally.datagrams - before;
    std::printf("  sender (not counted) %.2f%%; sent %llu, handled %llu\n",
                100 * feed.senderCpuSeconds / feed.wallSeconds, static_cast<unsigned long long>(feed.sent),
                static_cast<unsigned long long>(handled));
    loaded.ok = feed.ok;
    loaded.lost = double(feed.sent) - double(handled);
    return loaded;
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
    double seconds = 10;
    double lowRate = 100;
    double rate = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--low-rate") == 0)
            lowRate = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rate") == 0)
            rate = std::atof(argv[i + 1]);
    }

    bench::ReceiveTally tally;
    MainWindow form(bench::CountingSocketApi(tally));
    const WindowControls ui(form);
    const load::TickerCounter tickerCounts(*ui.ticker);
    bench::ShowAndSettle(form);
    bench::RunFor(2000); // start-up work is over before the idle window is measured

    CpuWindow cpu;
    const long long stepsBefore = tickerCounts.Steps();
    cpu.Start();
    bench::RunFor(int(seconds * 1000));
    const double idle = cpu.Stop("idle, ticker moving");
    const double steps = double(tickerCounts.Steps() - stepsBefore) / seconds;
    std::printf("  ticker %.1f steps/s\n", steps);
    bench::Figure("cpu.idle_percent", idle);
    bench::Figure("cpu.idle_ticker_steps_per_s", steps);

    form.showMinimized();
    bench::RunFor(500);
    const long long minimisedBefore = tickerCounts.Steps();
    cpu.Start();
    bench::RunFor(int(seconds * 1000));
    const double minimised = cpu.Stop("idle, minimised");
    const double minimisedSteps = double(tickerCounts.Steps() - minimisedBefore) / seconds;
    std::printf("  ticker %.1f steps/s\n", minimisedSteps);
    bench::Figure("cpu.minimised_percent", minimised);
    bench::Figure("cpu.minimised_ticker_steps_per_s", minimisedSteps);
    form.showNormal();
    bench::ShowAndSettle(form);

    bench::FillLogToCap(form);
    const int port = bench::FreeUdpPort();
    if (!bench::StartListening(form, port)) {
        std::fprintf(stderr, "bench_cpu: the window does not listen on port %d\n", port);
        return 1;
    }
    bench::RunFor(1000);

    const Loaded low = RunLoad(cpu, tally, port, lowRate, seconds);
    const Loaded high = RunLoad(cpu, tally, port, rate, seconds);
    std::printf("  log %d lines\n", ui.trafficLog->LineCount());
    bench::Figure("cpu.low_load_percent", low.percent);
    bench::Figure("cpu.low_load_lost", low.lost);
    bench::Figure("cpu.load_percent", high.percent);
    bench::Figure("cpu.load_lost", high.lost);
    return low.ok && high.ok ? 0 : 1;
}
