#pragma once

// Where the ticker's single item stands, step by step: plain integer arithmetic, no widgets.
//
// W is the ticker's width, L the gap between two passes (W * loop spacing / 100, rounded), w the item's
// width and d the distance the current pass has travelled. The item's left edge is at W - d.

namespace ticker {

class MarqueeMotion {
public:
    /// The gap follows the new width; the distance is kept, so the item stays where it was.
    void SetTickerSize(int width, int height);
    /// Percent of the ticker's width, clamped to 0..100.
    void SetLoopSpacing(int percent);
    /// Pixels per step; 0 is taken as 1.
    void SetStep(unsigned char pixels);
    /// A new text's box: the distance is kept, so the new text goes on from where the old one stood.
    void SetItemSize(int width, int height);

    /// Begins the first pass at the right edge and clears the counters.
    void Restart();
    /// Moves one step; returns true when the step ended a pass. At most one pass ends per step.
    bool Advance();

    int TickerWidth() const { return tickerWidth_; }
    int TickerHeight() const { return tickerHeight_; }
    int LoopGap() const { return loopGap_; }
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int Distance() const { return distance_; }
    int ItemLeft() const;
    /// Centred vertically, truncated toward zero.
    int ItemTop() const;
    long long Steps() const { return steps_; }
    long long Passes() const { return passes_; }

private:
    void UpdateLoopGap();

    int tickerWidth_ = 0;
    int tickerHeight_ = 0;
    int loopSpacing_ = 100;
    int loopGap_ = 0;
    int step_ = 1;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int distance_ = 0;
    long long steps_ = 0;
    long long passes_ = 0;
};

} // namespace ticker
