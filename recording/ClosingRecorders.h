#pragma once

// Recordings that were ended and are still writing out what they hold, each on its recorder's thread.
// Kept here until they are done, so that ending a recording never waits for its disk and a new one may
// begin at once: their files are distinct and locked, and the folder's cap counts both.

#include "recording/Recorder.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace recording {

class ClosingRecorders {
public:
    ClosingRecorders() = default;
    /// Waits for every one left, however long its disk takes: AwaitAll first to bound the wait.
    ~ClosingRecorders() = default;
    ClosingRecorders(const ClosingRecorders&) = delete;
    ClosingRecorders& operator=(const ClosingRecorders&) = delete;

    /// Ends `recorder`'s recording, its closing note giving `why`, and keeps it until it is done.
    void Add(std::unique_ptr<Recorder> recorder, std::string_view why);
    /// Lets go of those that are done. Their threads have made their last disk call, so this never
    /// waits for a disk.
    void ReleaseFinished();
    /// Waits until every one is done or `deadline` passes, then lets go of those that are done; true when
    /// none is left.
    bool AwaitAll(std::chrono::steady_clock::time_point deadline);
    /// Those still writing.
    std::size_t Count() const;

private:
    std::vector<std::unique_ptr<Recorder>> closing_;
};

} // namespace recording
