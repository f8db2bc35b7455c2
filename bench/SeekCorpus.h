#pragma once

// The recordings the seek benchmarks play: one file for each size, of 600-byte datagrams a millisecond
// apart from 2025-12-15T12:00:00Z, one in ten a bulletin, written as the recorder writes them.

#include <cstdint>
#include <string>

namespace bench {

constexpr std::int64_t kSeekStartUtc = 1'765'800'000'000'000;
constexpr std::int64_t kSeekSpacingMicros = 1000;

/// The datagram of that number: a bulletin when it is a multiple of ten.
std::string SeekDatagram(std::uint64_t number);
/// Where the recording of `mib` MiB goes under `folder`: a folder of its own, made if need be.
std::string SeekRecordingPath(const std::string& folder, int mib);
/// Writes a recording of about `bytes` at `path` unless one of that size is there; the datagrams it
/// holds, 0 when it cannot be written.
std::uint64_t WriteSeekRecording(const std::string& path, std::uint64_t bytes);

} // namespace bench
