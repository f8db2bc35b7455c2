#pragma once

// The keys that move the console view's caret: the platform's standard keys, each bound to a motion on
// the grid, with and without Shift.

#include "logmodel/ConsoleGrid.h"

#include <optional>

class QKeyEvent;

namespace console {

/// Where a key takes the caret, and whether the selection goes along.
struct CaretMove {
    logmodel::LogPosition to;
    bool extendSelection = false;
};

/// The move `event` stands for, if it is a moving key. Page Up and Page Down go `pageRows` rows.
std::optional<CaretMove> CaretMoveFor(const QKeyEvent& event, const logmodel::ConsoleGrid& grid,
                                      logmodel::LogPosition caret, int pageRows);

} // namespace console
