#pragma once

// The export for scripts: every recording's datagrams in a time range written as a pcapng capture on the
// calling thread, no display needed.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace searchui {

struct ExportRequest {
    /// Where the capture goes; "-" is standard output.
    QString file;
    std::optional<std::int64_t> sinceUtc;
    std::optional<std::int64_t> untilUtc;

    friend bool operator==(const ExportRequest&, const ExportRequest&) = default;
};

/// Exports the recordings of `folder` as `request` says and tells on `err` what was written and what was
/// passed over. Returns 0 when the capture was written, 1 when no datagram arrived in the range (and no
/// file was made), 2 when it could not be written (and no file was left).
int RunExportCommand(const ExportRequest& request, const QString& folder, std::FILE* err);

} // namespace searchui
