#pragma once

// Counts what a ticker's timer does, through the ticker's observer. The ticker tells it on its timer
// thread; the counts may be read on any thread.

#include "ticker/TickerProbe.h"

#include <QPointer>

#include <atomic>

namespace ticker {
class Ticker;
}

namespace load {

class TickerCounter final : public ticker::TickerObserver {
public:
    struct Counts {
        long long steps = 0;
        long long skipped = 0;
        long long passes = 0;
        long long renders = 0;

        bool operator==(const Counts&) const = default;
    };

    /// Observes `ticker` from now on, until either the counter or the ticker is gone.
    explicit TickerCounter(ticker::Ticker& ticker);
    ~TickerCounter() override;
    TickerCounter(const TickerCounter&) = delete;
    TickerCounter& operator=(const TickerCounter&) = delete;

    long long Steps() const { return steps_; }
    long long Skipped() const { return skipped_; }
    long long Passes() const { return passes_; }
    long long Renders() const { return renders_; }
    /// Each count read once; counts told while they are read may show in some and not in others.
    Counts Read() const { return {steps_, skipped_, passes_, renders_}; }

    void StepTaken() override { ++steps_; }
    void StepSkipped() override { ++skipped_; }
    void PassEnded() override { ++passes_; }
    void TextRendered() override { ++renders_; }

private:
    QPointer<ticker::Ticker> ticker_;
    std::atomic<long long> steps_{0};
    std::atomic<long long> skipped_{0};
    std::atomic<long long> passes_{0};
    std::atomic<long long> renders_{0};
};

} // namespace load
