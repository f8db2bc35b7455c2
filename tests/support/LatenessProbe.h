#pragma once

// A timer on the UI thread that wants to run every 5 ms and records how late it runs: the longest time
// the thread was kept from its event loop, to within the timer's own precision.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

namespace load {

class LatenessProbe : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit LatenessProbe(QObject* parent = nullptr);
    void Reset();
    double WorstMilliseconds() const { return worst_; }
    /// When the worst lateness ended, in seconds of the monotonic clock that perf can also stamp with.
    double WorstEndedAt() const { return std::chrono::duration<double>(worstAt_.time_since_epoch()).count(); }
    /// The lateness that all but one tick in a hundred stay under.
    double P99Milliseconds() const;
    long long Ticks() const { return ticks_; }

private:
    void Tick();

    static constexpr int kPeriodMs = 5;
    QTimer timer_;
    Clock::time_point last_{};
    double worst_ = 0;
    Clock::time_point worstAt_{};
    long long ticks_ = 0;
    std::vector<long long> histogram_; // ticks by lateness in 0.1 ms steps, the last one open-ended
};

} // namespace load
