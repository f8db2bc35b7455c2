#pragma once

// Recordings that did not end in order: the program was killed or the system went down while writing
// them, so they lack their closing note and their last line may be torn. A new recording names each such
// file once, in its opening notes, and never writes into it.

#include "recording/Disk.h"

#include <string>
#include <vector>

namespace recording {

/// The opening notes for a new recording in `folder`: one for each recording there that no open file
/// holds, whose last line is no closing note, and that no later recording's opening notes name yet;
/// oldest first.
std::vector<std::string> UnfinishedRecordingNotes(Disk& disk, const std::string& folder);

} // namespace recording
