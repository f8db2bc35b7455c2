// The window's peak resident size idle, then with the traffic log at its cap and 10,000 bulletins in the
// history, all of it brought in as real datagrams; beside it the size of that text as UTF-16, which is
// what a text view of it would hold at the least.
//
//   bench_memory [--rate N]

#include "bench/BenchSupport.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "console/ConsoleView.h"
#include "tests/app/WindowControls.h"

#include <QApplication>

#include <malloc.h>

#include <cstdio>
#include <cstring>

using app::MainWindow;

namespace {

constexpr int kBulletins = 10000;
constexpr int kLogLines = logmodel::LogLines::TrimThreshold + 1;

/// Bytes the allocator has handed out and not had back, in KiB: the live share of the resident size.
long HeapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

long long Characters(const console::ConsoleView& view)
{
    // Counted in place: a copy of the text would itself raise the peak being measured.
    long long characters = 0;
    const logmodel::LogLines& lines = view.Lines();
    for (int line = 0; line < lines.ShownLines(); ++line)
        characters += static_cast<long long>(lines.Line(line).size()) + 1;
    return characters;
}

/// Sends until `have` reaches `wanted`, as a lossy run leaves it short; false when it will not.
bool SendUntil(int port, double rate, const std::function<long long()>& have, long long wanted,
               int bulletinEvery, bench::ReceiveTally& tally)
{
    for (int attempt = 0; attempt < 5 && have() < wanted; ++attempt) {
        const auto missing = static_cast<std::uint64_t>(wanted - have());
        const bench::FeedRun feed =
            bench::RunFeed(bench::GeneratedTraffic(port, rate, missing, bulletinEvery));
        bench::RunUntilQuiet(tally.datagrams, 500, 60000);
        if (!feed.ok)
            return false;
    }
    bench::RunFor(1000); // the views catch up at their next frames
    return have() >= wanted;
}

} // namespace

int main(int argc, char** argv)
{
    bench::ChoosePlatform();
    // The window records by default: into a folder of the benchmark's own, not the operator's.
    const bench::PrivateRecordings recordings;
    if (!recordings.Ok())
        return 1;
    QApplication application(argc, argv);
    app::Identify();
    double rate = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rate") == 0)
            rate = std::atof(argv[i + 1]);
    }

    bench::ReceiveTally tally;
    long long bulletins = 0;
    MainWindow form(bench::CountingSocketApi(tally));
    const WindowControls ui(form);
    form.SetBeep([&bulletins] {
        ++bulletins;
        QApplication::beep();
    });
    bench::ShowAndSettle(form);
    bench::RunFor(1000);
    const long idle = bench::StatusKiB("VmHWM");
    const long idleRss = bench::StatusKiB("VmRSS");
    const long idleHeap = HeapInUseKiB();

    const int port = bench::FreeUdpPort();
    if (!bench::StartListening(form, port)) {
        std::fprintf(stderr, "bench_memory: the window does not listen on port %d\n", port);
        return 1;
    }
    // Every generated datagram carries a log tail, so the log's own count says how many arrived.
    const auto logged = [&tally] { return static_cast<long long>(tally.datagrams); };
    if (!SendUntil(port, rate, logged, kLogLines, 0, tally) || ui.trafficLog->LineCount() < kLogLines) {
        std::fprintf(stderr, "bench_memory: the log did not fill (%d lines)\n", ui.trafficLog->LineCount());
        return 1;
    }
    const long withLog = bench::StatusKiB("VmHWM");
    const long logHeap = HeapInUseKiB();
    const long long logCharacters = Characters(*ui.trafficLog);

    if (!SendUntil(
            port, rate, [&] { return bulletins; }, kBulletins, 1, tally)) {
        std::fprintf(stderr, "bench_memory: only %lld bulletins arrived\n", bulletins);
        return 1;
    }
    const long full = bench::StatusKiB("VmHWM");
    const long fullRss = bench::StatusKiB("VmRSS");
    const long fullHeap = HeapInUseKiB();
    const long long historyCharacters = Characters(*ui.history);
    const long long logNow = Characters(*ui.trafficLog);

    const double textKiB = double(logNow + historyCharacters) * 2 / 1024;
    const double logKiB = double(logCharacters) * 2 / 1024;
    const double historyKiB = double(historyCharacters) * 2 / 1024;
    const double growth = double(full - idle);
    std::printf("idle window: peak %ld KiB (resident %ld KiB, heap in use %ld KiB)\n", idle, idleRss,
                idleHeap);
    std::printf(
        "log at cap (%d lines, %lld characters = %.0f KiB as UTF-16): peak %ld KiB, +%ld KiB = %.2fx\n",
        ui.trafficLog->LineCount(), logCharacters, logKiB, withLog, withLog - idle,
        double(withLog - idle) / logKiB);
    std::printf("and %lld bulletins (%lld characters = %.0f KiB as UTF-16): peak %ld KiB (resident %ld KiB), "
                "history +%ld KiB = %.2fx\n",
                bulletins, historyCharacters, historyKiB, full, fullRss, full - withLog,
                double(full - withLog) / historyKiB);
    std::printf("heap in use: +%ld KiB with the log, +%ld KiB more with the history (%d lines)\n",
                logHeap - idleHeap, fullHeap - logHeap, ui.history->Lines().ShownLines());
    std::printf("all: +%.0f KiB for %.0f KiB of text = %.2fx (%llu datagrams handled)\n", growth, textKiB,
                growth / textKiB, static_cast<unsigned long long>(tally.datagrams));
    bench::Figure("memory.idle_kib", double(idle));
    bench::Figure("memory.full_kib", double(full));
    bench::Figure("memory.growth_kib", growth);
    bench::Figure("memory.text_kib", textKiB);
    bench::Figure("memory.ratio", growth / textKiB);
    bench::Figure("memory.log_ratio", double(withLog - idle) / logKiB);
    bench::Figure("memory.history_ratio", double(full - withLog) / historyKiB);
    return 0;
}
