/*
 * Measures, at each tick, the time since the previous one, takes off the period and files the
 * excess in a histogram, so a percentile can be read without keeping single samples.
 */
#include "tests/support/LatenessProbe.h"

#include <algorithm>

namespace load {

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
    if (late > worst_) {
        worst_ = late;
        worstAt_ = now;
    }
    ++ticks_;
    // 12.34 ms late goes to step 123; a lateness above a second is held to the last step.
    ++histogram_[std::size_t(std::min(kHistogramSteps, int(late * 10)))];
}

double LatenessProbe::P99Milliseconds() const
{
    // With 250 ticks this is 248. With no ticks it is 0, which the first step already meets,
    // giving 0.1.
    const long long within = ticks_ - ticks_ / 100;
    long long seen = 0;
    for (std::size_t step = 0; step < histogram_.size(); ++step) {
        seen += histogram_[step];
        if (seen >= within)
            return double(step + 1) / 10.0;
    }
    return worst_;
}

} // namespace load
