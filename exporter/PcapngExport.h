#pragma once

// Recorded datagrams written as a pcapng capture: the recordings read side by side and merged in arrival
// order, a file opened only once the merge reaches its first datagram and closed at its end, so memory
// holds one reader for each recording that overlaps another, however large the export. One interface
// for each address and port listened on (an "unknown" one, 0.0.0.0:0, for recordings that do not say);
// the notes before a datagram become its comments and the system's drops they state its drop count.
// Notes after a file's last datagram have no packet to go on and are left out.

#include <atomic>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace exporter {

struct SourceRecording {
    std::string path;
    /// Its first datagram's arrival, as its name says: the merge opens it then.
    std::int64_t startUtc = 0;
    std::uint64_t size = 0;
    /// The lines of the datagrams chosen, ascending; every datagram when none are given.
    std::optional<std::vector<std::uint64_t>> lines;
};

/// Arrivals at or after `sinceUtc` and before `untilUtc`, microseconds since 1970 in UTC.
struct ExportRange {
    std::optional<std::int64_t> sinceUtc;
    std::optional<std::int64_t> untilUtc;
};

/// The recordings of `folder` that can hold arrivals in `range`, oldest first: those that begin before
/// its end.
std::vector<SourceRecording> RecordingsInRange(const std::string& folder, const ExportRange& range);

/// For a watcher on another thread.
struct ExportProgress {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> packets{0};
};

struct ExportReport {
    std::uint64_t packets = 0;
    std::uint64_t interfaces = 0;
    /// Recordings that held a datagram written.
    std::uint64_t recordings = 0;
    /// Datagrams not written because pcapng cannot hold them: longer than a UDP datagram, from before 1970.
    std::uint64_t unwritable = 0;
    /// What was passed over, the first few in full, and how many more there were.
    std::vector<std::string> warnings;
    std::uint64_t moreWarnings = 0;
    bool cancelled = false;
    /// Writing to the stream failed, and the export stopped there.
    bool writeFailed = false;
};

/// Writes every datagram of `recordings` (or the chosen ones) that arrived within `range` to `out`, from
/// the section header on, until done, `cancel` is raised or a write fails.
ExportReport WritePcapng(const std::vector<SourceRecording>& recordings, const ExportRange& range,
                         std::ostream& out, ExportProgress& progress, const std::atomic<bool>& cancel);

} // namespace exporter
