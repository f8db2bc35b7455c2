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
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {
class MainWindow;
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

/// The sender next to this program's build: ../tools/sender/dravik-feed, or $DRAVIK_FEED.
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

/// Points the window's recordings ($XDG_STATE_HOME) at a folder of this run's own, removed at exit: a
/// benchmark neither fills the operator's folder nor has its cap remove the operator's recordings.
/// Make it before the application object, while this process has no other threads.
class PrivateRecordings {
public:
    PrivateRecordings();
    bool Ok() const { return state_.isValid(); }
    /// Where the window records now.
    QString Folder() const;

private:
    QTemporaryDir state_;
};

/// What the recordings in a folder hold.
struct RecordingTally {
    int files = 0;
    std::uint64_t bytes = 0;
    /// Datagrams kept: each has its arrival line.
    std::uint64_t arrivals = 0;
    /// Datagrams the notes say could not be kept.
    std::uint64_t notKept = 0;
};

/// Reads every recording in `folder`.
RecordingTally CountRecordings(const QString& folder);
/// Removes every recording in `folder`, so the next window's are counted alone.
void RemoveRecordings(const QString& folder);

/// Shows `form`, waits until it is on screen, and gives it a moment to settle.
void ShowAndSettle(app::MainWindow& form);
/// Fills the traffic log to its cap with lines of 512 characters, as the feed's tails are.
void FillLogToCap(app::MainWindow& form);
/// Puts `port` into the port box and clicks Start; false when the window does not listen.
bool StartListening(app::MainWindow& form, int port);

} // namespace bench
