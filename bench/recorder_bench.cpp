// The recorder without a window, the real program, fed by the same sender as the plain receive loop
// (bench_receive_limit) on a socket with the same 4 MiB queue asked: the benchmark holds the socket and
// hands it to the recorder as systemd does. Paced rates rise until a datagram sent is not on the disk or
// the sender cannot keep the pace; each rate gets a recorder and a recordings' folder of its own, and
// its recordings are counted once the recorder has ended in order. Then the recorder's CPU time per
// datagram at a few rates (every thread, and its reading and writing threads apart, as the scheduler
// counts their run time).
//
//   bench_recorder [--rates 10000,20000,...] [--cpu-rates 1000,20000] [--seconds S] [--step-limit COUNT]
//                  [--feed PATH] [--sweep-feed PATH] [--recorder PATH]
// `--step-limit` sends at most COUNT datagrams a step of the sweep, so that a fast step's recordings stay
// within the recorder's cap (1 GiB: about 1.5 million of these datagrams). `--sweep-feed` sends the
// sweep (the benchmarks' bench_batch_sender, which outruns dravik-feed); `--feed` the CPU rates, one
// datagram at a time as a feed comes. $TMPDIR holds the recordings.

#include "bench/BenchArguments.h"
#include "bench/SenderRun.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// As bench_receive_limit asks, and the window: what the system grants is printed.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
constexpr double kPaceKept = 0.95;

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
    std::fflush(stdout);
}

struct Settings {
    std::vector<double> rates{10000, 20000, 40000, 60000, 80000, 100000, 150000, 200000, 300000};
    std::vector<double> cpuRates{1000, 20000};
    double seconds = 10;
    /// At most this many datagrams a step, so a fast step stays short (and within the recordings' cap).
    std::uint64_t stepLimit = ~std::uint64_t(0);
    std::string feed;
    /// The sender of the sweep, when another than `feed` (bench_batch_sender, which outruns dravik-feed).
    std::string sweepFeed;
    std::string recorder;
};

struct Step {
    bool ok = false;
    std::uint64_t sent = 0;
    double senderSeconds = 0;
    std::uint64_t onDisk = 0;
    std::uint64_t systemDrops = 0;
    int granted = 0;
    // CPU seconds from READY=1 until the queue was empty: the process, its reading thread, and its
    // writing and syncing threads.
    double cpu = 0;
    double readerCpu = 0;
    double writerCpu = 0;
    double wallSeconds = 0;
};

std::string DefaultRecorder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / ".." / "recorder" / "dravik-recorder").string();
}

std::uint32_t MemoryFigure(int socket, int figure)
{
    std::uint32_t memory[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof memory;
    return ::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) == 0 ? memory[figure] : 0;
}

// The time a task has run, from /proc/.../schedstat: nanoseconds, finer than the clock ticks of stat.
double RunSeconds(const std::filesystem::path& task)
{
    std::ifstream file(task / "schedstat");
    unsigned long long nanoseconds = 0;
    file >> nanoseconds;
    return double(nanoseconds) / 1e9;
}

// Every thread's CPU time by its name; "" holds the sum of all.
std::map<std::string, double> ThreadCpu(pid_t pid)
{
    std::map<std::string, double> cpu;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        const double seconds = RunSeconds(task.path());
        cpu[name] += seconds;
        cpu[""] += seconds;
    }
    return cpu;
}

// The arrival lines of every recording in `folder`: one per datagram on the disk.
std::uint64_t DatagramsOnDisk(const std::string& folder)
{
    std::uint64_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".feed")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        for (std::string line; std::getline(file, line);)
            count += line.starts_with("\\@ ");
    }
    return count;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra, int handed,
            int errors)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("LISTEN_") && !text.starts_with("NOTIFY_SOCKET=") &&
            !text.starts_with("XDG_STATE_HOME="))
            environment.push_back(text);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (handed >= 0)
        posix_spawn_file_actions_adddup2(&actions, handed, 3);
    if (errors >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_recorder: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return -1;
    }
    return pid;
}

bool AwaitReady(int notify, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    char message[4096];
    while (Clock::now() < deadline) {
        pollfd watched{notify, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0)
            continue;
        const ssize_t got = ::recv(notify, message, sizeof message - 1, 0);
        if (got > 0 && std::string(message, std::size_t(got)).starts_with("READY=1"))
            return true;
    }
    return false;
}

Step Run(const Settings& settings, const std::string& feed, double rate, std::uint64_t count)
{
    Step step;
    // $TMPDIR may put the recordings on another disk, or in memory (/dev/shm) to take the disk away.
    const char* temporary = std::getenv("TMPDIR");
    std::string scratch =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/bench-recorder-XXXXXX";
    if (::mkdtemp(scratch.data()) == nullptr)
        return step;
    const std::string folder = scratch + "/state";

    const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0);
    int asked = kReceiveBufferBytes;
    ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
    socklen_t length = sizeof step.granted;
    ::getsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &step.granted, &length);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t addressLength = sizeof address;
    ::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &addressLength);
    const int port = ntohs(address.sin_port);

    const std::string notifyPath = scratch + "/notify";
    const int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un unixAddress{};
    unixAddress.sun_family = AF_UNIX;
    std::strncpy(unixAddress.sun_path, notifyPath.c_str(), sizeof unixAddress.sun_path - 1);
    ::bind(notify, reinterpret_cast<sockaddr*>(&unixAddress), sizeof unixAddress);

    const int errors = ::open((scratch + "/recorder.log").c_str(), O_WRONLY | O_CREAT, 0600);
    const pid_t recorder =
        Spawn({"/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" \"$@\"", settings.recorder},
              {"LISTEN_FDS=1", "NOTIFY_SOCKET=" + notifyPath, "XDG_STATE_HOME=" + folder}, receiver, errors);
    ::close(errors);
    const bool ready = recorder >= 0 && AwaitReady(notify, 30);
    // Nobody reads what it says from here on: with the socket gone it is not held up saying it.
    ::close(notify);
    if (!ready) {
        std::fprintf(stderr, "bench_recorder: the recorder did not become ready\n");
        return step;
    }
    std::map<std::string, double> threadsBefore = ThreadCpu(recorder);
    const auto began = Clock::now();

    int summary[2];
    if (::pipe(summary) != 0)
        return step;
    const pid_t sender = Spawn({feed, "--generate", "600", "--log-marker", "--bulletin-every", "10", "--rate",
                                std::to_string(static_cast<long long>(rate)), "--count",
                                std::to_string(count), "--port", std::to_string(port)},
                               {}, -1, summary[1]);
    ::close(summary[1]);
    int status = 0;
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(summary[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(got));
    ::close(summary[0]);
    ::waitpid(sender, &status, 0);
    // Everything sent is read once the queue is empty; then the writer has its flush period.
    while (MemoryFigure(receiver, SK_MEMINFO_RMEM_ALLOC) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    step.wallSeconds = std::chrono::duration<double>(Clock::now() - began).count();
    const std::map<std::string, double> threadsAfter = ThreadCpu(recorder);
    step.cpu = threadsAfter.at("") - threadsBefore[""];
    step.readerCpu = threadsAfter.at("reader") - threadsBefore["reader"];
    // The writing thread and the thread beside it that syncs what it wrote.
    for (const char* writer : {"recorder", "recorder-sync"})
        if (threadsAfter.contains(writer))
            step.writerCpu += threadsAfter.at(writer) - threadsBefore[writer];
    ::kill(recorder, SIGTERM);
    int recorderStatus = 0;
    ::waitpid(recorder, &recorderStatus, 0);
    step.systemDrops = MemoryFigure(receiver, SK_MEMINFO_DROPS);
    ::close(receiver);
    step.onDisk = DatagramsOnDisk(folder + "/dravik-demo");
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    if (!bench::ParseSummary(said, step.sent, step.senderSeconds)) {
        std::fprintf(stderr, "bench_recorder: the sender said: %s\n", said.c_str());
        return step;
    }
    step.ok = WIFEXITED(status) && WIFEXITED(recorderStatus) && WEXITSTATUS(recorderStatus) == 0;
    return step;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    settings.feed = bench::DefaultFeed();
    settings.recorder = DefaultRecorder();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rates") == 0)
            settings.rates = bench::ParseRates(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cpu-rates") == 0)
            settings.cpuRates = bench::ParseRates(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--step-limit") == 0)
            settings.stepLimit = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--feed") == 0)
            settings.feed = argv[i + 1];
        else if (std::strcmp(argv[i], "--sweep-feed") == 0)
            settings.sweepFeed = argv[i + 1];
        else if (std::strcmp(argv[i], "--recorder") == 0)
            settings.recorder = argv[i + 1];
    }

    double limit = 0;
    bool senderLimited = false;
    for (const double rate : settings.rates) {
        const Step step =
            Run(settings, settings.sweepFeed.empty() ? settings.feed : settings.sweepFeed, rate,
                std::min(settings.stepLimit, static_cast<std::uint64_t>(rate * settings.seconds)));
        if (!step.ok)
            return 1;
        const double achieved = step.senderSeconds > 0 ? double(step.sent) / step.senderSeconds : 0;
        const long long lost = static_cast<long long>(step.sent) - static_cast<long long>(step.onDisk);
        std::printf("rate %7.0f/s: sent %9llu at %8.0f/s, on disk %9llu, lost %8lld, dropped by the system "
                    "%llu (receive queue %d bytes); recorder CPU %.1f%% of a core, %.2f us a datagram\n",
                    rate, static_cast<unsigned long long>(step.sent), achieved,
                    static_cast<unsigned long long>(step.onDisk), lost,
                    static_cast<unsigned long long>(step.systemDrops), step.granted,
                    100 * step.cpu / step.wallSeconds,
                    step.onDisk ? 1e6 * step.cpu / double(step.onDisk) : 0);
        std::fflush(stdout);
        if (lost != 0)
            break;
        if (achieved < kPaceKept * rate) {
            senderLimited = true;
            limit = std::max(limit, achieved);
            break;
        }
        limit = rate;
    }
    std::printf("recorder: every datagram on the disk up to %.0f/s%s\n", limit,
                senderLimited ? " (the sender could go no faster: a lower bound)" : "");
    Figure("recorder.zero_loss_rate", limit);
    Figure("recorder.sender_limited", senderLimited ? 1 : 0);

    for (const double rate : settings.cpuRates) {
        const Step step =
            Run(settings, settings.feed, rate, static_cast<std::uint64_t>(rate * settings.seconds));
        if (!step.ok || step.onDisk == 0)
            return 1;
        const std::string key = "recorder.rate" + std::to_string(static_cast<long long>(rate));
        std::printf(
            "cpu at %.0f/s: %llu on disk of %llu sent; %.3f s of CPU in %.1f s (reader %.3f s, writer "
            "%.3f s)\n",
            rate, static_cast<unsigned long long>(step.onDisk), static_cast<unsigned long long>(step.sent),
            step.cpu, step.wallSeconds, step.readerCpu, step.writerCpu);
        Figure(key + ".cpu_percent", 100 * step.cpu / step.wallSeconds);
        Figure(key + ".cpu_us_per_datagram", 1e6 * step.cpu / double(step.onDisk));
        Figure(key + ".reader_us_per_datagram", 1e6 * step.readerCpu / double(step.onDisk));
        Figure(key + ".writer_us_per_datagram", 1e6 * step.writerCpu / double(step.onDisk));
        Figure(key + ".lost", double(step.sent) - double(step.onDisk));
    }
    return 0;
}
