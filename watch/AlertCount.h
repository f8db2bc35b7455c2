#pragma once

// "Alerts N" at the right end of the status bar: how many bulletins and log entries held a watch entry.
// Pressing it (a click, or Space while it has the focus) resets the count; it is hidden while the count
// is 0, so the status bar looks as designed until something matched.

#include "widgets/FramePacer.h"

#include <QPushButton>

namespace watch {

class AlertCount : public QPushButton {
    Q_OBJECT

public:
    explicit AlertCount(QWidget* parent = nullptr);

    /// Shows `count` at the next frame: a flood of matches relays the status bar once a frame at most.
    void ShowCount(int count);

private:
    void Present();

    int count_ = 0;
    widgets::FramePacer frame_;
};

} // namespace watch
