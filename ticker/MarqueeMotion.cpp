#include "ticker/MarqueeMotion.h"

#include <algorithm>

namespace ticker {

void MarqueeMotion::SetTickerSize(int width, int height)
{
    tickerWidth_ = std::max(0, width);
    tickerHeight_ = std::max(0, height);
    UpdateLoopGap();
}

void MarqueeMotion::SetLoopSpacing(int percent)
{
    loopSpacing_ = std::clamp(percent, 0, 100);
    UpdateLoopGap();
}

void MarqueeMotion::SetStep(unsigned char pixels)
{
    step_ = std::max(1, int{pixels});
}

void MarqueeMotion::SetItemSize(int width, int height)
{
    itemWidth_ = std::max(0, width);
    itemHeight_ = std::max(0, height);
}

void MarqueeMotion::Restart()
{
    distance_ = 0;
    steps_ = 0;
    passes_ = 0;
}

bool MarqueeMotion::Advance()
{
    distance_ += step_;
    ++steps_;
    // An empty box with no gap would otherwise never end a pass.
    const int period = std::max(1, itemWidth_ + loopGap_);
    if (distance_ < period)
        return false;
    distance_ -= period;
    ++passes_;
    return true;
}

int MarqueeMotion::ItemLeft() const
{
    return tickerWidth_ - distance_;
}

int MarqueeMotion::ItemTop() const
{
    return (tickerHeight_ - itemHeight_) / 2;
}

void MarqueeMotion::UpdateLoopGap()
{
    // Both factors are non-negative, so adding half the divisor rounds to the nearest pixel.
    loopGap_ = static_cast<int>((static_cast<long long>(tickerWidth_) * loopSpacing_ + 50) / 100);
}

} // namespace ticker
