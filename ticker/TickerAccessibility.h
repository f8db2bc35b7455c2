#pragma once

// What assistive technology sees of the ticker: static text named for what it is, whose text (through
// the text interface, and as its value and description) is the text now scrolling, in the marquee
// (animated) state while it moves.

#include <QString>

namespace ticker {

class Ticker;

/// Makes Qt's accessibility use the ticker's own interface; safe to call more than once.
void InstallTickerAccessibility();

/// Tells assistive technology that the ticker's text has changed from `before`.
void NotifyTickerTextChanged(Ticker& ticker, const QString& before);
/// Tells assistive technology that the ticker's text started or stopped moving.
void NotifyTickerMotionChanged(Ticker& ticker);

} // namespace ticker
