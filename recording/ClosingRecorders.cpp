#include "recording/ClosingRecorders.h"

#include <algorithm>
#include <utility>

namespace recording {

void ClosingRecorders::Add(std::unique_ptr<Recorder> recorder, std::string_view why)
{
    recorder->Finish(why);
    closing_.push_back(std::move(recorder));
}

void ClosingRecorders::ReleaseFinished()
{
    std::erase_if(closing_, [](const std::unique_ptr<Recorder>& recorder) { return recorder->Finished(); });
}

bool ClosingRecorders::AwaitAll(std::chrono::steady_clock::time_point deadline)
{
    // One deadline for all: they write at the same time, each to its own file.
    for (const std::unique_ptr<Recorder>& recorder : closing_)
        if (!recorder->AwaitFinished(deadline))
            break;
    ReleaseFinished();
    return closing_.empty();
}

std::size_t ClosingRecorders::Count() const
{
    return std::size_t(
        std::count_if(closing_.begin(), closing_.end(),
                      [](const std::unique_ptr<Recorder>& recorder) { return !recorder->Finished(); }));
}

} // namespace recording
