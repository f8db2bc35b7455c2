#pragma once

// An event sound that counts what the bell asks of it, answers as told and, when held, keeps the bell's
// thread waiting inside a play, as a sound server that is slow to answer does.

#include "sound/EventSound.h"

#include <condition_variable>
#include <memory>
#include <mutex>

struct FakeSoundState {
    bool opens = true;
    sound::PlayResult answer = sound::PlayResult::Played;

    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    int opened = 0;
    int playsStarted = 0;
    int plays = 0;

    int Plays();
    int PlaysStarted();
    void Hold();
    void Release();
};

class FakeSound : public sound::EventSound {
public:
    explicit FakeSound(std::shared_ptr<FakeSoundState> state) : state_(std::move(state)) {}

    bool Open() override;
    sound::PlayResult PlayBell() override;

private:
    std::shared_ptr<FakeSoundState> state_;
};
