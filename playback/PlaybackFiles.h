#pragma once

// The files a playback reads, in the order they play: those asked for and the recordings of the folders
// asked for, by their names, which sort by age; within the times asked for, as the search chooses them.

#include "playback/PlaybackRequest.h"
#include "search/RecordingBytes.h"
#include "search/RecordingFiles.h"

#include <string>
#include <vector>

namespace playback {

struct PlaybackFiles {
    std::vector<search::RecordingFile> files;
    /// What cannot be read of what was asked for: one line each.
    std::vector<std::string> problems;
};

/// Looks at the disk: call it on the thread that reads. A file not named as a recording is opened by
/// `open` for the time of its first datagram; one that holds none is left out, said in `problems`.
PlaybackFiles FindPlaybackFiles(const PlaybackRequest& request, const search::RecordingOpener& open);

} // namespace playback
