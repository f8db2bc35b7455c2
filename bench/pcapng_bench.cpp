// The pcapng writer's speed beside editcap's: a capture of GIB GiB of payload (600-byte datagrams, as the
// generated feed sends, a note and a drop count on one in a thousand) written by capture::PcapngWriter to
// a file, then the same file copied by Wireshark's editcap, which reads and writes every block, both in
// one run on the same disk. Wall and CPU time per GiB of payload, their ratios, and the writer's resident
// size at a tenth of the way and at the end, which stays flat however long the capture grows.
//
//   bench_pcapng [--gib N] [--size BYTES] [--folder PATH]

#include "capture/PcapngWriter.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

struct Settings {
    double gib = 1;
    std::size_t size = 600;
    std::string folder = "/tmp/dravik-pcapng-bench";
};

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
}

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

// A line of /proc/self/status in KiB: "VmRSS", "VmHWM".
double StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1);
    return 0;
}

struct Written {
    double wall = 0;
    double cpu = 0;
    double payloadBytes = 0;
    double tenthRssKiB = 0;
};

Written WriteCapture(const std::string& path, const Settings& settings)
{
    // A few payloads cycled, so making them costs nothing in the loop.
    std::vector<std::string> payloads;
    for (int i = 0; i < 64; ++i) {
        std::string payload(settings.size, '\0');
        for (std::size_t j = 0; j < payload.size(); ++j)
            payload[j] = char(' ' + (i * 7 + j) % 95);
        payloads.push_back(std::move(payload));
    }
    const auto packets = static_cast<std::uint64_t>(settings.gib * kGiB / double(settings.size));
    const capture::Endpoint senders[] = {*capture::ParseEndpoint("192.0.2.1:40000"),
                                         *capture::ParseEndpoint("[2001:db8::1]:40001")};
    const std::vector<std::string> note{
        "3 datagrams dropped by the system here: the socket's receive queue was full"};

    Written written;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        capture::PcapngWriter writer(out);
        const int interface = writer.AddInterface(*capture::ParseEndpoint("[::]:5555"));
        std::int64_t time = 1797350401123456;
        for (std::uint64_t i = 0; i < packets; ++i) {
            const bool noted = i % 1000 == 999;
            writer.AddPacket(interface, time += 25, senders[i % 2], payloads[i % payloads.size()],
                             noted ? std::span<const std::string>(note) : std::span<const std::string>(),
                             noted ? std::optional<std::uint64_t>(3) : std::nullopt);
            if (i == packets / 10)
                written.tenthRssKiB = StatusKiB("VmRSS:");
        }
        out.close();
        if (!out)
            std::fprintf(stderr, "bench_pcapng: writing %s failed\n", path.c_str());
    }
    written.wall = std::chrono::duration<double>(Clock::now() - start).count();
    written.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    written.payloadBytes = double(packets) * double(settings.size);
    return written;
}

// editcap's wall and CPU seconds for copying `from` to `to`; negative when it could not run.
std::pair<double, double> Editcap(const std::string& from, const std::string& to)
{
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    std::vector<char*> arguments{const_cast<char*>("editcap"), const_cast<char*>(from.c_str()),
                                 const_cast<char*>(to.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "editcap", nullptr, nullptr, arguments.data(), environ) != 0)
        return {-1, -1};
    int status = 0;
    waitpid(child, &status, 0);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, -1};
    return {wall, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--gib")
            settings.gib = std::atof(argv[i + 1]);
        else if (name == "--size")
            settings.size = std::size_t(std::atol(argv[i + 1]));
        else if (name == "--folder")
            settings.folder = argv[i + 1];
    }
    std::filesystem::create_directories(settings.folder);
    const std::string written = settings.folder + "/written.pcapng";
    const std::string copied = settings.folder + "/copied.pcapng";

    const Written writer = WriteCapture(written, settings);
    const double gib = writer.payloadBytes / kGiB;
    const double fileGiB = double(std::filesystem::file_size(written)) / kGiB;
    std::printf("wrote %.3f GiB of payload in a %.3f GiB capture in %.2f s (%.2f s of CPU)\n", gib, fileGiB,
                writer.wall, writer.cpu);
    Figure("pcapng.writer_s_per_gib", writer.wall / gib);
    Figure("pcapng.writer_cpu_s_per_gib", writer.cpu / gib);
    Figure("pcapng.writer_tenth_rss_kib", writer.tenthRssKiB);
    Figure("pcapng.writer_end_rss_kib", StatusKiB("VmRSS:"));

    const auto [wall, cpu] = Editcap(written, copied);
    if (wall < 0) {
        std::fprintf(stderr,
                     "bench_pcapng: editcap failed or is missing (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    std::printf("editcap copied it in %.2f s (%.2f s of CPU)\n", wall, cpu);
    Figure("pcapng.editcap_s_per_gib", wall / gib);
    Figure("pcapng.editcap_cpu_s_per_gib", cpu / gib);
    Figure("pcapng.writer_vs_editcap", writer.wall / wall);
    Figure("pcapng.writer_vs_editcap_cpu", writer.cpu / cpu);
    std::filesystem::remove(written);
    std::filesystem::remove(copied);
    return 0;
}
