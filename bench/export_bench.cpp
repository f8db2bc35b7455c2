// Recordings out as pcapng and captures back in, by the real programs:
// - the export: GIB GiB of recordings (the search's corpus: 600-byte datagrams, a thousand a second,
//   in files of 64 MiB) exported by `dravik-demo --export-pcapng`, then the capture it wrote copied by
//   Wireshark's editcap, which reads and writes every block, in one run on the same disk; wall and CPU
//   seconds per GiB of recordings, their ratios, and each one's peak resident size;
// - memory that does not grow with the input: the peak resident size of the export, of
//   `dravik-feed --pcap` replaying that capture and of `dravik-feed --file` replaying the recordings
//   as one file, taken when a tenth of the input is read and at the end;
// - the spacing --timed keeps: a recording of 2,000 datagrams 0.2 to 5 ms apart, exported, replayed by
//   `dravik-feed --pcap --timed` to a socket on loopback; each gap between two datagrams' kernel receive
//   times beside the recorded gap.
//
//   bench_export [--gib N] [--folder PATH] [--spaced N]
// The recordings are written once into PATH/state and reused; the captures are removed at the end.

#include "bench/SearchCorpus.h"
#include "bench/SenderRun.h"
#include "feed/FeedEscapes.h"
#include "feed/FeedRecordLines.h"
#include "recording/RecordingFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
constexpr std::int64_t kSpacedStart = 1'797'350'401'123'456;

struct Settings {
    double gib = 1;
    std::string folder = "/tmp/dravik-export-bench";
    int spaced = 2000;
};

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
}

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// A field of /proc/PID/status or /proc/PID/io, as a number ("VmHWM:" in KiB, "rchar:" in bytes).
std::optional<double> ProcField(pid_t pid, const char* file, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field));
    return std::nullopt;
}

// Where the program stands in the file at `path`, by the offset of the descriptor it reads it with.
std::optional<double> FilePosition(pid_t pid, const std::string& path)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(it->path(), linkError) != path)
            continue;
        const auto pos = ProcField(pid, ("fdinfo/" + it->path().filename().string()).c_str(), "pos:");
        if (pos)
            return pos;
    }
    return std::nullopt;
}

struct Run {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    double peakKiB = 0;  ///< at the end
    double tenthKiB = 0; ///< peak when a tenth of the input was read; 0 when never seen
    std::string said;
};

// Runs `arguments` with `environment` added, its standard error kept; `progress`, asked every
// millisecond, tells how much of the input the program has read (nothing: not known yet), of `total`.
Run Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::string& errors, const std::function<std::optional<double>(pid_t)>& progress = {},
          double total = 0)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
            !text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("XDG_STATE_HOME="))
            variables.push_back(text);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    std::vector<std::string> args = arguments;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Run run;
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.said = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, progress ? WNOHANG : 0, &usage);
        if (done == child)
            break;
        if (run.tenthKiB == 0 && progress) {
            const std::optional<double> read = progress(child);
            if (read && *read >= total / 10)
                run.tenthKiB = ProcField(child, "status", "VmHWM:").value_or(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.peakKiB = double(usage.ru_maxrss);
    std::ifstream in(errors);
    run.said.assign(std::istreambuf_iterator<char>(in), {});
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string BuiltProgram(const char* variable, const char* underBuild)
{
    if (const char* path = std::getenv(variable); path != nullptr && *path != '\0')
        return path;
    std::error_code error;
    return (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / ".." / underBuild)
        .string();
}

std::uint64_t FolderBytes(const std::string& folder)
{
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        total += entry.file_size();
    return total;
}

// The recordings of `folder` one after another in one file, unless it is there already.
bool Concatenate(const std::string& folder, const std::string& path, std::uint64_t bytes)
{
    std::error_code error;
    if (std::filesystem::file_size(path, error) == bytes)
        return true;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        out << in.rdbuf();
    }
    return bool(out);
}

// A UDP socket on 127.0.0.1 with kernel receive times; `queueBytes` of room.
int Receiver(std::uint16_t& port, int queueBytes)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &queueBytes, sizeof queueBytes);
    ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket);
        return -1;
    }
    port = ntohs(address.sin_port);
    return socket;
}

// The kernel's receive time of the next datagram, in microseconds; nothing after `timeoutMs` of quiet.
std::optional<double> ReceiveTime(int socket, int timeoutMs)
{
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char payload[2048];
    char control[CMSG_SPACE(sizeof(timespec))];
    iovec part{payload, sizeof payload};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(socket, &message, 0) < 0)
        return std::nullopt;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec time{};
            std::memcpy(&time, CMSG_DATA(header), sizeof time);
            return double(time.tv_sec) * 1e6 + double(time.tv_nsec) / 1e3;
        }
    return std::nullopt;
}

// A recording of `count` datagrams 0.2 to 5 ms apart, in an order that repeats only after 97; their
// arrivals.
std::vector<std::int64_t> WriteSpacedRecording(const std::string& folder, int count)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::int64_t> arrivals;
    std::ofstream out(folder + "/" + recording::RecordingFileName(kSpacedStart), std::ios::binary);
    out << feed::NoteLine("listening on 127.0.0.1:5555") << '\n';
    std::int64_t arrival = kSpacedStart;
    for (int i = 0; i < count; ++i) {
        arrival += i == 0 ? 0 : 200 + (i * 37 % 97) * 50;
        arrivals.push_back(arrival);
        out << feed::ArrivalLine({arrival, "10.1.2.3:40000"}) << '\n'
            << feed::EncodeEscapes("/M80 spaced " + std::to_string(i)) << '\n';
    }
    return arrivals;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5))];
}

bool Report(const char* what, const Run& run)
{
    if (!run.ok)
        std::fprintf(stderr, "bench_export: %s failed: %s\n", what, run.said.c_str());
    else
        std::printf("%s: %.2f s, %.2f s of CPU, peak %.0f KiB (%.0f KiB at a tenth)\n", what, run.wall,
                    run.cpu, run.peakKiB, run.tenthKiB);
    return run.ok;
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--gib")
            settings.gib = std::atof(argv[i + 1]);
        else if (name == "--folder")
            settings.folder = argv[i + 1];
        else if (name == "--spaced")
            settings.spaced = std::atoi(argv[i + 1]);
    }
    const std::string demo = BuiltProgram("DRAVIK_DEMO", "app/dravik-demo");
    const std::string feed = bench::DefaultFeed();
    const std::string state = settings.folder + "/state";
    const std::string recordings = state + "/dravik-demo";
    const std::string exported = settings.folder + "/exported.pcapng";
    const std::string copied = settings.folder + "/copied.pcapng";
    const std::string whole = settings.folder + "/whole.feed";
    const std::string errors = settings.folder + "/stderr.txt";

    std::filesystem::create_directories(recordings);
    bench::WriteSearchCorpus(recordings, {std::uint64_t(settings.gib * kGiB), 0, ""});
    const std::uint64_t bytes = FolderBytes(recordings);
    const double gib = double(bytes) / kGiB;
    std::printf("recordings: %.3f GiB in %s\n", gib, recordings.c_str());

    // The export, and editcap copying what it wrote.
    const Run exporting = Spawn(
        {demo, "--export-pcapng", exported}, {"XDG_STATE_HOME=" + state}, errors,
        [](pid_t pid) { return ProcField(pid, "io", "rchar:"); }, double(bytes));
    if (!Report("export", exporting))
        return 1;
    std::printf("  %s", exporting.said.c_str());
    const double captureBytes = double(std::filesystem::file_size(exported));
    Figure("export.s_per_gib", exporting.wall / gib);
    Figure("export.cpu_s_per_gib", exporting.cpu / gib);
    Figure("export.tenth_rss_kib", exporting.tenthKiB);
    Figure("export.end_rss_kib", exporting.peakKiB);

    const Run editcap = Spawn({"editcap", "-F", "pcapng", exported, copied}, {}, errors);
    if (!Report("editcap", editcap)) {
        std::fprintf(stderr, "bench_export: scripts/install-deps.sh installs editcap\n");
        return 1;
    }
    std::filesystem::remove(copied);
    Figure("export.editcap_s_per_gib", editcap.wall / gib);
    Figure("export.editcap_cpu_s_per_gib", editcap.cpu / gib);
    Figure("export.editcap_rss_kib", editcap.peakKiB);
    Figure("export.vs_editcap", exporting.wall / editcap.wall);
    Figure("export.vs_editcap_cpu", exporting.cpu / editcap.cpu);

    // The replays, as fast as they go, to a socket nobody reads: its queue fills and the rest is dropped.
    std::uint16_t port = 0;
    const int sink = Receiver(port, 4096);
    if (sink < 0) {
        std::fprintf(stderr, "bench_export: no socket on loopback\n");
        return 1;
    }
    const std::vector<std::string> toSink{"--rate",    "0",      "--host",
                                          "127.0.0.1", "--port", std::to_string(port)};
    std::vector<std::string> arguments{feed, "--pcap", exported};
    arguments.insert(arguments.end(), toSink.begin(), toSink.end());
    const Run pcap = Spawn(
        arguments, {}, errors, [&exported](pid_t pid) { return FilePosition(pid, exported); }, captureBytes);
    std::filesystem::remove(exported);
    if (!Report("dravik-feed --pcap", pcap))
        return 1;
    Figure("replay.pcap_s_per_gib", pcap.wall / (captureBytes / kGiB));
    Figure("replay.pcap_tenth_rss_kib", pcap.tenthKiB);
    Figure("replay.pcap_end_rss_kib", pcap.peakKiB);

    if (!Concatenate(recordings, whole, bytes)) {
        std::fprintf(stderr, "bench_export: cannot write %s\n", whole.c_str());
        return 1;
    }
    arguments = {feed, "--file", whole};
    arguments.insert(arguments.end(), toSink.begin(), toSink.end());
    const Run file = Spawn(
        arguments, {}, errors, [&whole](pid_t pid) { return FilePosition(pid, whole); }, double(bytes));
    if (!Report("dravik-feed --file", file))
        return 1;
    Figure("replay.file_s_per_gib", file.wall / gib);
    Figure("replay.file_tenth_rss_kib", file.tenthKiB);
    Figure("replay.file_end_rss_kib", file.peakKiB);
    ::close(sink);

    // The spacing: the bench reads the socket on a thread of its own while the sender paces.
    const std::string spacedState = settings.folder + "/spaced";
    const std::vector<std::int64_t> arrivals =
        WriteSpacedRecording(spacedState + "/dravik-demo", settings.spaced);
    const std::string spacedCapture = settings.folder + "/spaced.pcapng";
    if (!Report("export of the spaced recording",
                Spawn({demo, "--export-pcapng", spacedCapture}, {"XDG_STATE_HOME=" + spacedState}, errors)))
        return 1;
    const int receiver = Receiver(port, 4 << 20);
    std::vector<double> received;
    std::thread reading([&received, receiver, count = arrivals.size()] {
        while (received.size() < count) {
            const std::optional<double> time = ReceiveTime(receiver, 30000);
            if (!time)
                break;
            received.push_back(*time);
        }
    });
    const Run timed = Spawn(
        {feed, "--pcap", spacedCapture, "--timed", "--host", "127.0.0.1", "--port", std::to_string(port)}, {},
        errors);
    reading.join();
    ::close(receiver);
    std::filesystem::remove(spacedCapture);
    if (!Report("dravik-feed --pcap --timed", timed))
        return 1;
    if (received.size() != arrivals.size()) {
        std::fprintf(stderr, "bench_export: %zu of %zu spaced datagrams came\n", received.size(),
                     arrivals.size());
        return 1;
    }
    std::vector<double> gapErrors;
    double drift = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        const double recorded = double(arrivals[i] - arrivals[i - 1]);
        gapErrors.push_back(std::abs((received[i] - received[i - 1]) - recorded) / 1000);
        drift =
            std::max(drift, std::abs((received[i] - received[0]) - double(arrivals[i] - arrivals[0])) / 1000);
    }
    const auto beyond = std::count_if(gapErrors.begin(), gapErrors.end(), [](double ms) { return ms > 1; });
    std::printf("spacing: %zu gaps, median error %.3f ms, p99 %.3f ms, worst %.3f ms, %ld beyond 1 ms\n",
                gapErrors.size(), Percentile(gapErrors, 0.5), Percentile(gapErrors, 0.99),
                Percentile(gapErrors, 1), long(beyond));
    Figure("replay.timed_gap_error_median_ms", Percentile(gapErrors, 0.5));
    Figure("replay.timed_gap_error_p99_ms", Percentile(gapErrors, 0.99));
    Figure("replay.timed_gap_error_worst_ms", Percentile(gapErrors, 1));
    Figure("replay.timed_gaps_beyond_1ms", double(beyond));
    Figure("replay.timed_drift_worst_ms", drift);
    return 0;
}
