#pragma once

// A recording's bytes read where they are asked for, behind a seam so tests can see who reads what and
// where, and make a read fail. Every call returns 0 on success or the errno value of its failure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace search {

class RecordingBytes {
public:
    virtual ~RecordingBytes() = default;

    /// Reads up to `size` bytes at `offset` into `into`; `got` is fewer only at the file's end.
    virtual int ReadAt(std::uint64_t offset, char* into, std::size_t size, std::size_t& got) = 0;
};

/// Opens the file at `path`, or gives nothing and the errno value of the failure in `error`. Called on
/// whichever thread reads.
using RecordingOpener = std::function<std::unique_ptr<RecordingBytes>(const std::string& path, int& error)>;

/// The real file.
std::unique_ptr<RecordingBytes> OpenRecordingBytes(const std::string& path, int& error);

} // namespace search
