#include "app/SilenceWatch.h"

#include <algorithm>
#include <utility>

namespace app {

namespace {

constexpr std::chrono::seconds kLastsTick(1);

} // namespace

SilenceWatch::SilenceWatch(QObject* parent) : QObject(parent)
{
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &SilenceWatch::Due);
}

void SilenceWatch::SetAlertAfter(std::chrono::seconds after)
{
    after_ = std::max(after, std::chrono::seconds(0));
    Clear();
    if (running_ && after_.count() > 0)
        due_.start(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(Clock::duration(0), heard_ + after_ - Clock::now())));
}

void SilenceWatch::Begin()
{
    Clear();
    running_ = true;
    heard_ = Clock::now();
    if (after_.count() > 0)
        due_.start(after_);
}

void SilenceWatch::End()
{
    running_ = false;
    Clear();
}

void SilenceWatch::Due()
{
    // Datagrams move the due time on without touching the timer: it is set right when it comes.
    const Clock::time_point now = Clock::now();
    if (silent_) {
        due_.start(kLastsTick);
        emit silenceLasts(SilentSeconds(now));
        return;
    }
    if (now - heard_ < after_) {
        due_.start(std::chrono::duration_cast<std::chrono::milliseconds>(heard_ + after_ - now) +
                   std::chrono::milliseconds(1));
        return;
    }
    silent_ = true;
    due_.start(kLastsTick);
    emit silenceBegan(SilentSeconds(now));
}

void SilenceWatch::Resume(Clock::time_point now)
{
    const std::int64_t seconds = SilentSeconds(now);
    silent_ = false;
    due_.start(after_);
    emit feedResumed(seconds);
}

void SilenceWatch::Clear()
{
    due_.stop();
    if (std::exchange(silent_, false))
        emit silenceCleared();
}

std::int64_t SilenceWatch::SilentSeconds(Clock::time_point now) const
{
    return std::chrono::duration_cast<std::chrono::seconds>(now - heard_).count();
}

} // namespace app
