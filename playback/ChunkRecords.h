#pragma once

// A chunk's records as the feed's reader reads a recording, numbered by their lines in the file.

#include "feed/FeedReader.h"
#include "playback/FileChunks.h"

#include <vector>

namespace playback {

/// Adds the records of `chunk`'s lines to `records`.
void ReadRecords(const Chunk& chunk, std::vector<feed::FeedRecord>& records);

} // namespace playback
