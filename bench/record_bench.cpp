// The recording's own cost, without the window: a Recorder fed the generated 600-byte datagrams that
// bench_window's feed sends, paced at a steady rate, into a folder of its own on the disk, and the CPU
// time that takes on the caller's thread (Record) and on the recorder's (formatting, escaping, writing,
// syncing), as a share of one core and per datagram; then unpaced, how many a second it keeps. CPU time,
// not wall time, so the figures hold on a busy machine.
//
//   bench_record [--rate N] [--seconds S] [--flood COUNT] [--size BYTES] [--flush-ms MS]
// `--flush-ms` sets the writer's flush period (the window's 200 ms by default; the recorder without a
// window uses 20 ms), to see what a shorter one costs.

#include "feed/FeedRecordLines.h"
#include "recording/Recorder.h"
#include "tools/sender/Generators.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    double rate = 40000;
    double seconds = 10;
    std::uint64_t floodCount = 400000;
    std::size_t size = 600;
    std::chrono::milliseconds flushPeriod{recording::RecorderSettings{}.flushPeriod};
};

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
}

struct Run {
    double wall = 0;
    double caller = 0; // CPU seconds on the thread that records
    double writer = 0; // CPU seconds on the recorder's thread
    std::uint64_t kept = 0;
    std::uint64_t notKept = 0;
};

// Records `count` datagrams at `rate` a second (0: as fast as Record returns), then closes the recorder,
// which writes out and syncs what waits. Without `record`, only the pacing runs: the caller's own share.
Run Record(const std::string& folder, const std::vector<std::string>& datagrams, double rate,
           std::uint64_t count, std::chrono::milliseconds flushPeriod, bool record = true)
{
    recording::RecorderSettings settings;
    settings.folder = folder;
    settings.flushPeriod = flushPeriod;
    settings.capBytes = std::uint64_t(1) << 40;
    Run run;
    const double processBefore = CpuSeconds(RUSAGE_SELF);
    const double callerBefore = CpuSeconds(RUSAGE_THREAD);
    const auto start = Clock::now();
    {
        recording::Recorder recorder(
            settings, [](const std::string& text) { std::fprintf(stderr, "notice: %s\n", text.c_str()); });
        std::int64_t sum = 0;
        for (std::uint64_t sent = 0; sent < count;) {
            // Whatever is due by now, then a short rest, as datagrams come to the window in bursts.
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const std::uint64_t due = rate > 0 ? std::min(count, std::uint64_t(elapsed * rate)) : count;
            for (; sent < due; ++sent) {
                const std::int64_t arrival = feed::NowUtcMicros();
                if (record)
                    recorder.Record(arrival, "127.0.0.1:40000", datagrams[sent % datagrams.size()]);
                sum += arrival;
            }
            if (rate > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (sum == 42)
            std::puts("");
    }
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.caller = CpuSeconds(RUSAGE_THREAD) - callerBefore;
    run.writer = CpuSeconds(RUSAGE_SELF) - processBefore - run.caller;
    // What reached the files, each datagram after its arrival line, and what their notes say was lost.
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream file(entry.path(), std::ios::binary);
            for (std::string line; std::getline(file, line);) {
                if (line.starts_with("\\@ "))
                    ++run.kept;
                else if (line.starts_with("\\# ") && line.find(" could not be kept") != std::string::npos)
                    run.notKept += std::strtoull(line.c_str() + 3, nullptr, 10);
            }
        }
    }
    return run;
}

std::uint64_t FolderBytes(const std::string& folder)
{
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rate") == 0)
            settings.rate = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flood") == 0)
            settings.floodCount = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--size") == 0)
            settings.size = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--flush-ms") == 0)
            settings.flushPeriod = std::chrono::milliseconds(std::atoi(argv[i + 1]));
    }
    std::vector<std::string> datagrams;
    for (std::uint64_t i = 0; i < 1000; ++i)
        datagrams.push_back(sender::GeneratedDatagram(i, {settings.size, true, 10}));

    char pattern[] = "/tmp/bench-record-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("bench_record: mkdtemp");
        return 1;
    }
    const std::string folder = pattern;

    const auto count = std::uint64_t(settings.rate * settings.seconds);
    const Run pacing = Record(folder + "/none", datagrams, settings.rate, count, settings.flushPeriod, false);
    const Run paced = Record(folder + "/paced", datagrams, settings.rate, count, settings.flushPeriod);
    const double bytes = double(FolderBytes(folder + "/paced"));
    // The caller's share is what recording adds to the pacing loop's own time.
    const double caller = std::max(0.0, paced.caller - pacing.caller);
    std::printf("paced %.0f/s for %.1f s: %llu kept, %llu not kept, %.1f MiB written; CPU: caller %.2f%% "
                "(%.2f%% pacing alone), recorder %.2f%% of a core; %.3f us a datagram in all\n",
                settings.rate, paced.wall, static_cast<unsigned long long>(paced.kept),
                static_cast<unsigned long long>(paced.notKept), bytes / (1 << 20), 100 * caller / paced.wall,
                100 * pacing.caller / pacing.wall, 100 * paced.writer / paced.wall,
                1e6 * (caller + paced.writer) / double(count));
    Figure("record.paced.caller_percent", 100 * caller / paced.wall);
    Figure("record.paced.writer_percent", 100 * paced.writer / paced.wall);
    Figure("record.paced.percent", 100 * (caller + paced.writer) / paced.wall);
    Figure("record.paced.us_per_datagram", 1e6 * (caller + paced.writer) / double(count));
    Figure("record.paced.not_kept", double(paced.notKept));

    if (settings.floodCount > 0) {
        const Run flood = Record(folder + "/flood", datagrams, 0, settings.floodCount, settings.flushPeriod);
        std::printf("unpaced %llu: %llu kept (%.0f/s), %llu not kept; CPU %.3f us a datagram kept\n",
                    static_cast<unsigned long long>(settings.floodCount),
                    static_cast<unsigned long long>(flood.kept), double(flood.kept) / flood.wall,
                    static_cast<unsigned long long>(flood.notKept),
                    flood.kept > 0 ? 1e6 * (flood.caller + flood.writer) / double(flood.kept) : 0);
        Figure("record.flood.kept_per_s", double(flood.kept) / flood.wall);
        Figure("record.flood.not_kept", double(flood.notKept));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
