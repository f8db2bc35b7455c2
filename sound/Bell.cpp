#include "sound/Bell.h"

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

    std::mutex mutex;
    std::condition_variable wake;
    bool rung = false;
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
    if (!state_->makeSound && !state_->beep)
        return;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->rung)
            return;
        state_->rung = true;
    }
    // Started at the first ring: a window whose bell never rings costs no thread.
    if (!thread_.joinable())
        thread_ = std::thread(&Bell::Run, state_);
    state_->wake.notify_one();
}

void Bell::Run(const std::shared_ptr<State>& state)
{
    std::unique_ptr<EventSound> sound;
    bool opened = false;
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&state] { return state->rung || state->stopping; });
        if (state->stopping)
            break;
        state->rung = false;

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
