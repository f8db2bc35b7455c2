#pragma once

// What the ticker tells whoever measures it from outside (tests, benchmarks): what its timer does, as it
// happens, and where its motion stands. The program itself uses neither, and a ticker with no observer
// pays nothing for it.

namespace ticker {

/// Where the ticker's motion stands.
struct TickerSnapshot {
    int tickerWidth = 0; // W
    int loopGap = 0;     // L
    int itemWidth = 0;   // w, 0 until the current text has been measured
    int distance = 0;    // d
};

/// Told on the ticker's timer thread; a text rendered for a paint while the ticker stands still is told
/// on the UI thread. Steps, pass ends and renders are told with the ticker's state locked, so an
/// observer must not call back into the ticker, and anything it keeps must be safe to read from another
/// thread.
class TickerObserver {
public:
    virtual ~TickerObserver() = default;

    /// A step moved the text.
    virtual void StepTaken() = 0;
    /// A step fell due while a change was being made, and was dropped.
    virtual void StepSkipped() = 0;
    /// The step just taken ended a pass.
    virtual void PassEnded() = 0;
    /// A text was measured and rendered.
    virtual void TextRendered() = 0;
};

} // namespace ticker
