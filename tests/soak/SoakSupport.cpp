#include "SoakSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace soak {

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

UdpSocketState UdpSocketOnPort(int port)
{
    UdpSocketState state;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the column names
    char local[16];
    std::snprintf(local, sizeof local, ":%04X", port);
    while (std::getline(table, line)) {
        // slot, local address, remote address, state, tx_queue:rx_queue, ... and the drops last.
        std::istringstream fields(line);
        std::string slot, address, remote, st, queues;
        fields >> slot >> address >> remote >> st >> queues;
        if (address.size() < 5 || address.compare(address.size() - 5, 5, local) != 0)
            continue;
        state.found = true;
        const auto colon = queues.find(':');
        if (colon != std::string::npos)
            state.queuedBytes = std::strtol(queues.c_str() + colon + 1, nullptr, 16);
        // Then tr:when, retrnsmt, uid, timeout, inode, ref, pointer and the drops last.
        std::vector<std::string> rest;
        for (std::string field; fields >> field;)
            rest.push_back(field);
        if (rest.size() >= 5)
            state.inode = std::strtoul(rest[4].c_str(), nullptr, 10);
        if (!rest.empty())
            state.drops = std::strtol(rest.back().c_str(), nullptr, 10);
        break;
    }
    return state;
}

int DescriptorOfUdpPort(int port)
{
    const UdpSocketState state = UdpSocketOnPort(port);
    if (!state.found)
        return -1;
    const std::string wanted = "socket:[" + std::to_string(state.inode) + "]";
    DIR* descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(descriptors)) {
        char target[64] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length > 0 && wanted == std::string(target, std::size_t(length))) {
            found = std::atoi(entry->d_name);
            break;
        }
    }
    closedir(descriptors);
    return found;
}

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

constexpr int kHistogramSteps = 10000; // 0.1 ms each: up to a second, the rest in the last step

} // namespace

LatenessProbe::LatenessProbe(QObject* parent) : QObject(parent), histogram_(kHistogramSteps + 1, 0)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start();
    Reset();
}

void LatenessProbe::Reset()
{
    last_ = Clock::now();
    worst_ = 0;
    ticks_ = 0;
    std::fill(histogram_.begin(), histogram_.end(), 0);
}

void LatenessProbe::Tick()
{
    const auto now = Clock::now();
    const double late =
        std::max(0.0, std::chrono::duration<double, std::milli>(now - last_).count() - double(kPeriodMs));
    last_ = now;
    worst_ = std::max(worst_, late);
    ++ticks_;
    ++histogram_[std::size_t(std::min(kHistogramSteps, int(late * 10)))];
}

double LatenessProbe::P99Milliseconds() const
{
    const long long within = ticks_ - ticks_ / 100;
    long long seen = 0;
    for (std::size_t step = 0; step < histogram_.size(); ++step) {
        seen += histogram_[step];
        if (seen >= within)
            return double(step + 1) / 10.0;
    }
    return worst_;
}

namespace {

constexpr auto kPingEvery = std::chrono::milliseconds(200);

[[noreturn]] void Hung(const std::string& what)
{
    std::fprintf(stderr, "soak: FAIL %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

} // namespace

Watchdog::Watchdog(QObject* uiObject, int hangMs) : uiObject_(uiObject), hangMs_(hangMs)
{
    thread_ = std::thread([this] { Run(); });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::ExpectEndWithin(int ms, std::string what)
{
    {
        std::lock_guard lock(mutex_);
        pinging_ = false;
        deadline_ = Clock::now() + std::chrono::milliseconds(ms);
        deadlineWhat_ = std::move(what);
    }
    wake_.notify_all();
}

void Watchdog::Disarm()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void Watchdog::Run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (!pinging_) {
            if (!wake_.wait_until(lock, deadline_, [this] { return stop_; }))
                Hung(deadlineWhat_);
            return;
        }
        // Shared with the call, which may still be queued when this object is gone; it touches nothing else.
        struct Answer {
            std::atomic<bool> given{false};
            std::atomic<long long> tookMicroseconds{0};
        };
        auto answer = std::make_shared<Answer>();
        const auto asked = Clock::now();
        QMetaObject::invokeMethod(
            uiObject_,
            [answer, asked] {
                const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked);
                answer->tookMicroseconds = took.count();
                answer->given = true;
            },
            Qt::QueuedConnection);
        const auto limit = asked + std::chrono::milliseconds(hangMs_);
        while (!stop_ && pinging_ && !answer->given && Clock::now() < limit)
            wake_.wait_for(lock, std::chrono::milliseconds(2));
        if (stop_ || !pinging_)
            continue;
        if (!answer->given)
            Hung("the UI thread did not answer a queued call for " + std::to_string(hangMs_) + " ms");
        worstMicroseconds_ = std::max(worstMicroseconds_.load(), answer->tookMicroseconds.load());
        wake_.wait_for(lock, kPingEvery, [this] { return stop_ || !pinging_; });
    }
}

LoopbackSender::LoopbackSender() : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}

LoopbackSender::~LoopbackSender()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool LoopbackSender::Send(int port, const std::string& datagram)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                    sizeof address) == ssize_t(datagram.size());
}

int FreeUdpPort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (probe < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

} // namespace soak
