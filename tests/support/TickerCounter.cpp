#include "tests/support/TickerCounter.h"

#include "ticker/Ticker.h"

namespace load {

TickerCounter::TickerCounter(ticker::Ticker& ticker) : ticker_(&ticker)
{
    ticker.SetObserver(this);
}

TickerCounter::~TickerCounter()
{
    // A ticker already destroyed has stopped telling anyone anything.
    if (ticker_ != nullptr)
        ticker_->SetObserver(nullptr);
}

} // namespace load
