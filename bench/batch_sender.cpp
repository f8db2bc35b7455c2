// The benchmarks' own sender, for finding how fast a receiver can go: dravik-feed sends one datagram a
// system call and makes each as it goes, so it gives out before a receiver that reads in batches. This
// one sends dravik-feed's generated traffic, made once, with sendmmsg in batches, from several threads
// that share one source address (SO_REUSEPORT) so the receiver sees one sender, each batch due on one
// schedule counted from the start. It takes the arguments the benchmarks give dravik-feed, and says what
// it sent in dravik-feed's summary line, so either serves as their `--feed`.
//
//   bench_batch_sender --generate SIZE [--log-marker] [--bulletin-every N] --rate R --count N --port P
//                      [--threads 4] [--batch 64]
// `--rate 0` sends as fast as it can.

#include "tools/sender/Generators.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// As dravik-feed: after a stall longer than this the schedule moves on instead of sending the backlog in
// one burst.
constexpr std::chrono::milliseconds kMaxBacklog{250};
// Distinct datagrams made before sending, a multiple of the bulletins' round of two.
constexpr std::uint64_t kPool = 2000;

struct Settings {
    sender::GenerateSettings generate{600, false, 0};
    double rate = 0;
    std::uint64_t count = 0;
    int port = 0;
    int threads = 4;
    int batch = 64;
};

struct Tally {
    std::uint64_t sent = 0;
    std::uint64_t bytes = 0;
    std::uint64_t failed = 0;
    std::string error;
};

int OpenSocket(sockaddr_in& source)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    socklen_t length = sizeof source;
    if (socket < 0 || ::setsockopt(socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&source), &length) != 0) {
        std::perror("bench_batch_sender: socket");
        if (socket >= 0)
            ::close(socket);
        return -1;
    }
    return socket;
}

// Thread `thread` of `threads` sends batches thread, thread + threads, ... of the run.
void Send(const Settings& settings, const std::vector<std::string>& pool, int socket, int thread,
          Clock::time_point start, Tally& tally)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    destination.sin_port = htons(std::uint16_t(settings.port));
    const auto batch = std::uint64_t(settings.batch);
    std::vector<iovec> pieces(batch);
    std::vector<mmsghdr> messages(batch);
    const std::chrono::duration<double> perDatagram(settings.rate > 0 ? 1.0 / settings.rate : 0.0);
    Clock::duration moved{0};
    for (std::uint64_t first = std::uint64_t(thread) * batch; first < settings.count;
         first += std::uint64_t(settings.threads) * batch) {
        if (settings.rate > 0) {
            const auto due = start + moved + std::chrono::duration_cast<Clock::duration>(perDatagram * first);
            const auto now = Clock::now();
            if (now - due > kMaxBacklog)
                moved += now - due;
            else
                std::this_thread::sleep_until(due);
        }
        const std::uint64_t count = std::min(batch, settings.count - first);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::string& datagram = pool[(first + i) % pool.size()];
            pieces[i] = {const_cast<char*>(datagram.data()), datagram.size()};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &destination;
            messages[i].msg_hdr.msg_namelen = sizeof destination;
            messages[i].msg_hdr.msg_iov = &pieces[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        for (std::uint64_t done = 0; done < count;) {
            const int sent = ::sendmmsg(socket, &messages[done], unsigned(count - done), 0);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno == ENOBUFS) {
                std::this_thread::yield();
                continue;
            }
            if (sent < 0) {
                tally.failed += count - done;
                tally.error = std::strerror(errno);
                return;
            }
            for (int i = 0; i < sent; ++i)
                tally.bytes += pieces[done + std::uint64_t(i)].iov_len;
            tally.sent += std::uint64_t(sent);
            done += std::uint64_t(sent);
        }
    }
}

bool Parse(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--log-marker") {
            settings.generate.logMarker = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (option == "--generate")
            settings.generate.size = std::strtoull(value, nullptr, 10);
        else if (option == "--bulletin-every")
            settings.generate.bulletinEvery = std::strtoull(value, nullptr, 10);
        else if (option == "--rate")
            settings.rate = std::atof(value);
        else if (option == "--count")
            settings.count = std::strtoull(value, nullptr, 10);
        else if (option == "--port")
            settings.port = std::atoi(value);
        else if (option == "--threads")
            settings.threads = std::atoi(value);
        else if (option == "--batch")
            settings.batch = std::atoi(value);
        else
            return false;
    }
    return settings.port > 0 && settings.threads > 0 && settings.batch > 0 && settings.batch <= 1024;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    if (!Parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: bench_batch_sender --generate SIZE [--log-marker] [--bulletin-every N] "
                             "--rate R --count N --port P [--threads T] [--batch B]\n");
        return 2;
    }
    std::vector<std::string> pool;
    for (std::uint64_t i = 0; i < std::min(kPool, settings.count); ++i)
        pool.push_back(sender::GeneratedDatagram(i, settings.generate));

    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> sockets;
    for (int thread = 0; thread < settings.threads; ++thread) {
        // The first takes a port; the others share it.
        const int socket = OpenSocket(source);
        if (socket < 0)
            return 1;
        sockets.push_back(socket);
    }

    std::vector<Tally> tallies(std::size_t(settings.threads));
    const auto start = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < settings.threads; ++thread)
            threads.emplace_back(Send, std::cref(settings), std::cref(pool), sockets[std::size_t(thread)],
                                 thread, start, std::ref(tallies[std::size_t(thread)]));
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    for (const int socket : sockets)
        ::close(socket);

    Tally all;
    for (const Tally& tally : tallies) {
        all.sent += tally.sent;
        all.bytes += tally.bytes;
        all.failed += tally.failed;
        if (!tally.error.empty())
            std::fprintf(stderr, "bench_batch_sender: sending failed: %s\n", tally.error.c_str());
    }
    std::fprintf(
        stderr,
        "bench_batch_sender: %llu datagrams sent (%llu bytes), %llu failed, to 127.0.0.1:%d in %.2f s "
        "(%d threads, %d a batch)\n",
        static_cast<unsigned long long>(all.sent), static_cast<unsigned long long>(all.bytes),
        static_cast<unsigned long long>(all.failed), settings.port, elapsed.count(), settings.threads,
        settings.batch);
    return all.failed == 0 ? 0 : 1;
}
