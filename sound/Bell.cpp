#include "sound/Bell.h"

namespace sound {

Bell::Bell(SoundFactory makeSound, std::function<void()> beep, QObject* parent)
    : QObject(parent), makeSound_(std::move(makeSound)), beep_(std::move(beep))
{
}

Bell::~Bell()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Bell::Ring()
{
    if ((!makeSound_ && !beep_) || rung_.load(std::memory_order_relaxed) || rung_.exchange(true))
        return;
    // Started at the first ring: a window whose bell never rings costs no thread.
    if (!thread_.joinable())
        thread_ = std::thread(&Bell::Run, this);
    // Through the lock, so the bell's thread cannot miss the wake between its test and its wait.
    {
        const std::lock_guard lock(mutex_);
    }
    wake_.notify_one();
}

void Bell::Run()
{
    std::unique_ptr<EventSound> sound;
    bool opened = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return rung_.load() || stopping_; });
        if (stopping_)
            break;
        rung_.store(false);

        lock.unlock();
        if (!opened) {
            opened = true;
            if (makeSound_)
                sound = makeSound_();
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

        // Posted to this object, which cannot go before this thread has ended: its posted events go with it.
        if (result == PlayResult::Failed && beep_ && !stopping_)
            QMetaObject::invokeMethod(this, beep_, Qt::QueuedConnection);
        wake_.wait_for(lock, Interval, [this] { return stopping_; });
    }
    lock.unlock();
    sound.reset();
}

} // namespace sound
