#pragma once

// What the ticker's timer does, told as it happens to whoever measures the ticker from outside. The
// ticker itself keeps no count of it.

namespace ticker {

/// Told on the ticker's timer thread; a text rendered for a paint while the ticker stands still is told
/// on the UI thread. Steps, pass ends and renders are told with the ticker's state locked, so an
/// observer must not call back into the ticker, and anything it keeps must be safe to read from another
/// thread.
class MarqueeObserver {
public:
    virtual ~MarqueeObserver() = default;

    /// A step moved the item.
    virtual void StepTaken() = 0;
    /// A step fell due while a change was being made, and was dropped.
    virtual void StepSkipped() = 0;
    /// The step just taken ended a pass.
    virtual void PassEnded() = 0;
    /// A text was measured and rendered.
    virtual void TextRendered() = 0;
};

} // namespace ticker
