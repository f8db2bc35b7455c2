#pragma once

// The bell a bulletin rings: the desktop's event sound where there is one, else the platform's beep. A
// ring returns at once; the sound is made on a thread the bell owns, as a sound server may keep a caller
// waiting, and a flood of rings sounds as one ring an interval.

#include "sound/EventSound.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace sound {

class Bell : public QObject {
public:
    using SoundFactory = std::function<std::unique_ptr<EventSound>()>;

    /// At most one sound in this time; the rings within it sound once, at its end.
    static constexpr std::chrono::milliseconds Interval{100};

    /// `makeSound` is asked once, on the bell's thread, at the first ring; it may make nothing. `beep`
    /// runs on this object's thread for a ring that the event sound cannot play; it may be empty.
    Bell(SoundFactory makeSound, std::function<void()> beep, QObject* parent = nullptr);
    /// Rings no more, and waits for the sound being made, for as long as the sound server keeps it.
    ~Bell() override;
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    /// Rings: returns at once.
    void Ring();

private:
    void Run();

    SoundFactory makeSound_;
    std::function<void()> beep_;
    // Set by every ring, taken by the bell's thread: a ring costs the UI thread one atomic operation, and
    // takes the lock only to wake the bell's thread.
    std::atomic<bool> rung_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sound
