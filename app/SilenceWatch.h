#pragma once

// Silence is news too: with an alert set, that long without a datagram while the window listens or
// follows is told when it begins and once a second while it lasts, and its end when a datagram comes.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace app {

class SilenceWatch : public QObject {
    Q_OBJECT

public:
    explicit SilenceWatch(QObject* parent = nullptr);

    /// How long without a datagram before the alert; zero: no alert. An alert that stands ends.
    void SetAlertAfter(std::chrono::seconds after);
    std::chrono::seconds AlertAfter() const { return after_; }

    /// The feed begins (listening, or following): the silence is counted from now.
    void Begin();
    /// The feed ends: nothing is counted until the next Begin, and an alert that stands ends.
    void End();
    /// A datagram came. Called for every one: it costs a look at the clock.
    void Heard()
    {
        const Clock::time_point now = Clock::now();
        if (silent_)
            Resume(now);
        heard_ = now;
    }

    bool Silent() const { return silent_; }

signals:
    /// `seconds` without a datagram: once when the alert begins, then once a second while it lasts.
    void silenceBegan(std::int64_t seconds);
    void silenceLasts(std::int64_t seconds);
    /// The first datagram after the alert, after `seconds` without one.
    void feedResumed(std::int64_t seconds);
    /// The alert ended without a datagram: the feed ended, or the alert was switched off.
    void silenceCleared();

private:
    using Clock = std::chrono::steady_clock;

    void Due();
    void Resume(Clock::time_point now);
    void Clear();
    std::int64_t SilentSeconds(Clock::time_point now) const;

    std::chrono::seconds after_{0};
    bool running_ = false;
    bool silent_ = false;
    Clock::time_point heard_;
    QTimer due_;
};

} // namespace app
