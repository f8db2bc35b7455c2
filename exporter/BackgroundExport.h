#pragma once

// One export to a file on a thread of its own, so whoever asked goes on and watches its progress.
// Destroying it cancels it and waits for its thread, which stops at the next datagram.

#include "exporter/ExportTarget.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace exporter {

class BackgroundExport {
public:
    /// Called on the export's thread once it has ended, its result set.
    using Done = std::function<void()>;

    BackgroundExport(std::vector<SourceRecording> recordings, std::string path, Done done);
    ~BackgroundExport();
    BackgroundExport(const BackgroundExport&) = delete;
    BackgroundExport& operator=(const BackgroundExport&) = delete;

    void Cancel() { cancel_ = true; }
    bool Finished() const { return finished_; }
    const ExportProgress& Progress() const { return progress_; }
    /// The recordings' sizes when listed.
    std::uint64_t TotalBytes() const { return total_; }
    /// Once Finished.
    const ExportResult& Result() const { return result_; }

private:
    void Run();

    const std::vector<SourceRecording> recordings_;
    const std::string path_;
    const Done done_;
    std::uint64_t total_ = 0;
    ExportProgress progress_;
    std::atomic<bool> cancel_{false};
    // Written by the thread before it raises finished_.
    ExportResult result_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

} // namespace exporter
