// The machine's own limit for the feed: a plain blocking receive loop that does nothing but count, fed
// by the same sender the window benchmarks use. Paced rates rise until the loop loses datagrams or the
// sender cannot keep the pace; then an unpaced flood gives the loop's raw rate.
//
//   bench_receive_limit [--rates 10000,20000,...] [--seconds S] [--step-limit COUNT] [--flood COUNT]
//                       [--feed PATH]
// `--step-limit` sends at most COUNT datagrams a step; `--feed` is the sender (dravik-feed, or the
// benchmarks' stronger bench_batch_sender).

#include "bench/BenchArguments.h"
#include "bench/SenderRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Starts a separate sender process for each step and compares what it reports as sent with what a
// loopback UDP socket here received. main hands one rate after another to Run, which opens the
// socket, spawns the sender with its stderr on a pipe, counts datagrams until the sender has
// exited, then takes the sent side of the Step from the summary in the pipe. The socket has to be
// bound before the sender starts, because its port goes on the sender's command line. Steps share
// nothing but the Settings.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// As the program asks; what the system grants is printed.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
// The share of the asked rate the sender must reach for a step to say something about the receiver.
constexpr double kPaceKept = 0.95;

void Figure(const std::string& key, double value)
{
    std::printf("FIGURE %s %.6g\n", key.c_str(), value);
    std::fflush(stdout);
}

struct Settings {
    std::vector<double> rates{10000, 20000, 40000, 60000, 80000, 100000, 150000, 200000, 300000};
    double seconds = 10;
    /// At most this many datagrams a step, so a fast step stays short (and within the recordings' cap).
    std::uint64_t stepLimit = ~std::uint64_t(0);
    std::uint64_t floodCount = 1000000;
    std::string feed;
};

// One run's result from two sides: sent and senderSeconds are the sender's own words, received and
// busySeconds are measured here. ok stays false on every early return, and main then stops with
// exit code 1.
struct Step {
    bool ok = false;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    double senderSeconds = 0;
    double busySeconds = 0; // first to last datagram received
    int granted = 0;
};

// Returns a bound loopback socket that the caller must close, or -1 with nothing left open.
// granted is read back from the system; Linux reports double the size it set, so 4194304 granted
// in full shows as 8388608.
int OpenReceiver(int& port, int& granted)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    if (receiver < 0)
        return -1;
    int asked = kReceiveBufferBytes;
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
    socklen_t length = sizeof granted;
    getsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &granted, &length);
    // A timeout lets the loop look in on the sender once the datagrams stop.
    timeval timeout{0, 200000};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t addressLength = sizeof address;
    // The address leaves the port at 0, so bind lets the system pick a free one and getsockname
    // tells which.
    if (bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0) {
        close(receiver);
        return -1;
    }
    port = ntohs(address.sin_port);
    return receiver;
}

Step Run(const Settings& settings, double rate, std::uint64_t count)
{
    Step step;
    int port = 0;
    const int receiver = OpenReceiver(port, step.granted);
    if (receiver < 0) {
        std::perror("bench_receive_limit: socket");
        return step;
    }

    int summary[2];
    if (pipe(summary) != 0) {
        close(receiver);
        return step;
    }
    const std::vector<std::string> arguments{settings.feed,
                                             "--generate",
                                             "600",
                                             "--log-marker",
                                             "--bulletin-every",
                                             "10",
                                             "--rate",
                                             std::to_string(static_cast<long long>(rate)),
                                             "--count",
                                             std::to_string(count),
                                             "--port",
                                             std::to_string(port)};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, summary[1], 2);
    posix_spawn_file_actions_addclose(&actions, summary[0]);
    pid_t sender = 0;
    const int spawned = posix_spawn(&sender, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(summary[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_receive_limit: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        close(summary[0]);
        close(receiver);
        return step;
    }

    char buffer[2048];
    Clock::time_point first{};
    Clock::time_point last{};
    int status = 0;
    for (;;) {
        const ssize_t length = recv(receiver, buffer, sizeof buffer, 0);
        if (length >= 0) {
            last = Clock::now();
            if (step.received++ == 0)
                first = last;
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;
        // A quiet queue and a sender that is gone: everything that was coming has come.
        if (waitpid(sender, &status, WNOHANG) == sender)
            break;
    }
    close(receiver);

    std::string said;
    for (ssize_t got; (got = read(summary[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(got));
    close(summary[0]);

    if (!bench::ParseSummary(said, step.sent, step.senderSeconds)) {
        std::fprintf(stderr, "bench_receive_limit: the sender said: %s\n", said.c_str());
        return step;
    }
    step.busySeconds = std::chrono::duration<double>(last - first).count();
    step.ok = WIFEXITED(status);
    return step;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    settings.feed = bench::DefaultFeed();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rates") == 0)
            settings.rates = bench::ParseRates(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            settings.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--step-limit") == 0)
            settings.stepLimit = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--flood") == 0)
            settings.floodCount = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--feed") == 0)
            settings.feed = argv[i + 1];
    }

    double limit = 0;
    bool senderLimited = false;
    for (const double rate : settings.rates) {
        const Step step =
            Run(settings, rate,
                std::min(settings.stepLimit, static_cast<std::uint64_t>(rate * settings.seconds)));
        if (!step.ok)
            return 1;
        const double achieved = step.senderSeconds > 0 ? double(step.sent) / step.senderSeconds : 0;
        const long long lost = static_cast<long long>(step.sent) - static_cast<long long>(step.received);
        std::printf(
            "rate %7.0f/s: sent %9llu at %8.0f/s, received %9llu, lost %8lld (receive queue %d bytes)\n",
            rate, static_cast<unsigned long long>(step.sent), achieved,
            static_cast<unsigned long long>(step.received), lost, step.granted);
        std::fflush(stdout);
        if (lost != 0)
            break;
        if (achieved < kPaceKept * rate) {
            // The sender, not the loop, is what gave out: the loop's limit lies higher still.
            senderLimited = true;
            limit = std::max(limit, achieved);
            break;
        }
        limit = rate;
    }
    std::printf("plain loop: no loss up to %.0f/s%s\n", limit,
                senderLimited ? " (the sender could go no faster: a lower bound)" : "");
    Figure("plain.zero_loss_rate", limit);
    Figure("plain.sender_limited", senderLimited ? 1 : 0);

    if (settings.floodCount > 0) {
        const Step flood = Run(settings, 0, settings.floodCount);
        if (!flood.ok)
            return 1;
        const double raw = flood.busySeconds > 0 ? double(flood.received - 1) / flood.busySeconds : 0;
        std::printf("flood: sent %llu at %.0f/s, received %llu at %.0f/s\n",
                    static_cast<unsigned long long>(flood.sent),
                    flood.senderSeconds > 0 ? double(flood.sent) / flood.senderSeconds : 0,
                    static_cast<unsigned long long>(flood.received), raw);
        Figure("plain.flood_sent_per_s",
               flood.senderSeconds > 0 ? double(flood.sent) / flood.senderSeconds : 0);
        Figure("plain.flood_received_per_s", raw);
    }
    return 0;
}
