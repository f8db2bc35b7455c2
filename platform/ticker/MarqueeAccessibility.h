#pragma once

// What assistive technology sees of the ticker: static text named for what it is, whose value and
// description are the text now scrolling, in the marquee (animated) state while it moves.

namespace ticker {

class TRealTimeMarquee;

/// Makes Qt's accessibility use the ticker's own interface; safe to call more than once.
void InstallMarqueeAccessibility();

/// Tells assistive technology that the ticker's text has changed.
void NotifyMarqueeTextChanged(TRealTimeMarquee& ticker);
/// Tells assistive technology that the ticker's text started or stopped moving.
void NotifyMarqueeMotionChanged(TRealTimeMarquee& ticker);

} // namespace ticker
