#include "sound/Bell.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace sound {

namespace {

constexpr std::chrono::seconds kShutdownWait{1};

} // namespace

struct Bell::State {
    SoundFactory makeSound;
    std::function<void()> beep;
    // Where the beep is run; cleared when the bell goes, so its thread can no longer reach it.
    QObject* owner = nullptr;

    // Set by every ring, taken by the bell's thread: a ring costs the UI thread one atomic operation, and
    // takes the lock only to wake the bell's thread.
    std::atomic<bool> rung{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool stopped = false;
};

Bell::Bell(SoundFactory makeSound, std::function<void()> beep, QObject* parent)
    : QObject(parent), state_(std::make_shared<State>())
{
    state_->makeSound = std::move(makeSound);
    state_->beep = std::move(beep);
    state_->owner = this;
}

Bell::~Bell()
{
    if (!thread_.joinable())
        return;
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->owner = nullptr;
    state_->wake.notify_all();
    if (state_->wake.wait_for(lock, kShutdownWait, [this] { return state_->stopped; })) {
        lock.unlock();
        thread_.join();
    } else {
        lock.unlock();
        thread_.detach();
    }
}

void Bell::Ring()
{
    if ((!state_->makeSound && !state_->beep) || state_->rung.load(std::memory_order_relaxed) ||
        state_->rung.exchange(true))
        return;
    // Started at the first ring: a window whose bell never rings costs no thread.
    if (!thread_.joinable())
        thread_ = std::thread(&Bell::Run, state_);
    // Through the lock, so the bell's thread cannot miss the wake between its test and its wait.
    {
        const std::lock_guard lock(state_->mutex);
    }
    state_->wake.notify_one();
}

void Bell::Run(const std::shared_ptr<State>& state)
{
    std::unique_ptr<EventSound> sound;
    bool opened = false;
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&state] { return state->rung.load() || state->stopping; });
        if (state->stopping)
            break;
        state->rung.store(false);

        lock.unlock();
        if (!opened) {
            opened = true;
            if (state->makeSound)
                sound = state->makeSound();
            if (sound && !sound->Open())
                sound.reset();
        }
        PlayResult result = PlayResult::Failed;
        if (sound) {
            result = sound->PlayBell();
            // A desktop that could not play it once has no sound to play it: the beep from now on.
            if (result == PlayResult::Failed)
                sound.reset();
        }
        lock.lock();

        if (result == PlayResult::Failed && state->owner && state->beep)
            QMetaObject::invokeMethod(state->owner, state->beep, Qt::QueuedConnection);
        state->wake.wait_for(lock, Interval, [&state] { return state->stopping; });
    }
    lock.unlock();
    sound.reset();
    lock.lock();
    state->stopped = true;
    state->wake.notify_all();
}

} // namespace sound
