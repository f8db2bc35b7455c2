#pragma once

// An export into a file: written aside as FILE.part and renamed to FILE once whole and on the disk, so a
// full disk, a failure or a crash never leaves a part of a capture under the name asked for.

#include "exporter/PcapngExport.h"

#include <atomic>
#include <string>
#include <vector>

namespace exporter {

struct ExportResult {
    enum class Outcome {
        Written,   ///< the capture is at the path asked for
        Nothing,   ///< no datagram was in the range: no file was made
        Failed,    ///< `error` says why; no file was made
        Cancelled, ///< no file was made
    };
    Outcome outcome = Outcome::Failed;
    std::string error;
    ExportReport report;
};

/// The part file an export to `path` writes first.
std::string PartPath(const std::string& path);

/// Exports `recordings` within `range` to `path` ("-": standard output, written as it goes).
ExportResult ExportToFile(const std::vector<SourceRecording>& recordings, const ExportRange& range,
                          const std::string& path, ExportProgress& progress, const std::atomic<bool>& cancel);

} // namespace exporter
