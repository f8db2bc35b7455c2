#pragma once

// Where the programs keep what they record, the window and the recorder alike.

#include <QString>

namespace cmdline {

/// Where recordings go: $XDG_STATE_HOME/dravik-demo, by default ~/.local/state/dravik-demo.
QString RecordingFolder();

} // namespace cmdline
