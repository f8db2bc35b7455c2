/*
 * Counts the bell's calls under one mutex shared with the test's thread, and blocks a held play
 * until the test releases it.
 */
#include "tests/sound/FakeSound.h"

int FakeSoundState::Plays()
{
    const std::lock_guard lock(mutex);
    return plays;
}

int FakeSoundState::PlaysStarted()
{
    const std::lock_guard lock(mutex);
    return playsStarted;
}

void FakeSoundState::Hold()
{
    const std::lock_guard lock(mutex);
    held = true;
}

void FakeSoundState::Release()
{
    {
        const std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
}

bool FakeSound::Open()
{
    const std::lock_guard lock(state_->mutex);
    ++state_->opened;
    return state_->opens;
}

sound::PlayResult FakeSound::PlayBell()
{
    std::unique_lock lock(state_->mutex);
    ++state_->playsStarted;
    // Waiting gives up the mutex, so a held first play shows PlaysStarted() as 1 and Plays() as 0.
    state_->released.wait(lock, [this] { return !state_->held; });
    ++state_->plays;
    return state_->answer;
}
