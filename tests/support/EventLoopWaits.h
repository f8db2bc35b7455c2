#pragma once

// Running the event loop until something holds or for a while, with no wake-ups of its own beyond one
// check every 10 ms.

#include <functional>

namespace load {

/// Runs the event loop until `done` holds, checking every 10 ms, or until `timeoutMs` has passed;
/// returns whether `done` held.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);
/// Runs the event loop for `ms`, on one timer.
void RunFor(int ms);

} // namespace load
