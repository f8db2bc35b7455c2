#include "tests/support/MarqueeCounter.h"

#include "platform/ticker/TRealTimeMarquee.h"

namespace load {

MarqueeCounter::MarqueeCounter(ticker::TRealTimeMarquee& ticker) : ticker_(&ticker)
{
    ticker.SetObserver(this);
}

MarqueeCounter::~MarqueeCounter()
{
    // A ticker already destroyed has stopped telling anyone anything.
    if (ticker_ != nullptr)
        ticker_->SetObserver(nullptr);
}

} // namespace load
