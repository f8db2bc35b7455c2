#pragma once

// The bell a bulletin rings: the desktop's event sound where there is one, else the platform's beep. A
// ring returns at once; the sound is made on a thread of its own, as a sound server may keep a caller
// waiting, and a flood of rings sounds as one ring an interval.

#include "sound/EventSound.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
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
    /// Waits a moment for a sound being made; a sound server that keeps it longer is left behind.
    ~Bell() override;

    /// Rings: returns at once.
    void Ring();

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);

    // Shared with the bell's thread, which may outlive this object when a sound server hangs.
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace sound
