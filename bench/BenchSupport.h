#pragma once

// What the window benchmarks share: reading the process's own figures, a probe of the UI thread's
// lateness, a receive counter slipped in through the window's socket seam, runs of the sender, and the
// command-line pieces of BenchArguments.h.

#include "bench/BenchArguments.h"
#include "platform/udp/SocketApi.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/ProcessStatus.h"
#include "tests/udp/UdpTestSupport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {
class TForm1;
}

namespace bench {

using Clock = std::chrono::steady_clock;
using load::LatenessProbe;
using load::RunFor;
using load::RunUntil;
using load::StatusKiB;
using udptest::FreeUdpPort;

/// Prints a figure as "FIGURE key value", the form bench/run.sh collects.
void Figure(const std::string& key, double value);

/// Picks the offscreen platform when there is no display; call before the application object exists.
void ChoosePlatform();

/// CPU time of the whole process, every thread, user and system, in seconds.
double ProcessCpuSeconds();
/// CPU time of another process from /proc/PID/stat, in seconds; negative when it cannot be read.
double OtherProcessCpuSeconds(long pid);
/// CPU seconds of each thread of this process, by thread name.
std::vector<std::pair<std::string, double>> ThreadCpuSeconds();

/// The kernel's count of datagrams dropped on a full receive queue of the UDP socket bound to `port`,
/// or -1 when no such socket is listed.
long UdpDrops(int port);

/// What the counting socket seam saw; touched on the UI thread only.
struct ReceiveTally {
    std::uint64_t datagrams = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    int grantedReceiveBuffer = 0;
};

/// A factory for the window's socket seam: the real one, with every datagram it hands over counted. The
/// window reads one datagram per notification and handles it before the next, so a read is a datagram
/// handled, and counting at the seam needs nothing from the window itself.
std::function<std::unique_ptr<udp::SocketApi>()> CountingSocketApi(ReceiveTally& tally);

/// Runs the event loop until `count` has not changed for `quietMs`, or at most `timeoutMs`.
void RunUntilQuiet(const std::uint64_t& count, int quietMs, int timeoutMs);

/// The sender next to this program's build: ../tools/feed/dravik-feed, or $DRAVIK_FEED.
QString FeedProgram();

struct FeedRun {
    bool ok = false; // ran, exited and printed its summary
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;
    double senderSeconds = 0; // as the sender measured its sending
    double wallSeconds = 0;   // from its start to its exit, as seen here
    double senderCpuSeconds = 0;
    QString summary;
};

/// Runs the sender with `arguments` while the event loop runs; `started` is called once it runs.
FeedRun RunFeed(const QStringList& arguments, const std::function<void()>& started = {});

/// The arguments for generated traffic as the benchmarks send it.
QStringList GeneratedTraffic(int port, double rate, std::uint64_t count, int bulletinEvery = 10,
                             int size = 600);

/// Shows `form`, waits until it is on screen, and gives it a moment to settle.
void ShowAndSettle(app::TForm1& form);
/// Fills the traffic log to its cap with lines of 512 characters, as the feed's tails are.
void FillLogToCap(app::TForm1& form);
/// Puts `port` into the port box and clicks Start; false when the window does not listen.
bool StartListening(app::TForm1& form, int port);

} // namespace bench
