#pragma once

// The few file operations a recording makes, behind a seam so tests can make the disk fill up or refuse.
// Every call returns 0 on success or the errno value of its failure.
//
// Windows that share a folder tell each other which files are in use by a lock (flock) on the file
// being written: Create takes it, Close lets it go, and Remove leaves a file alone while another holds it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

struct FileEntry {
    std::string name; ///< within the folder
    std::uint64_t size = 0;
    /// Another open file holds it: a recording still being written, by this window or another.
    bool held = false;
};

/// A file's first and last bytes: enough to tell how a recording began and how it ended.
struct FileEnds {
    std::string head;
    std::string tail;
    std::uint64_t size = 0;
    /// When it was last written, in microseconds since 1970-01-01 UTC.
    std::int64_t modifiedMicros = 0;
};

class Disk {
public:
    virtual ~Disk() = default;

    /// Creates the folder and any missing parents; an existing folder is fine.
    virtual int MakeFolder(const std::string& path) = 0;
    /// Creates a new file for appending and holds it until it is closed; EEXIST when the name is taken.
    virtual int Create(const std::string& path, int& file) = 0;
    /// Writes all of `bytes`, or fails.
    virtual int Write(int file, std::string_view bytes) = 0;
    /// Cuts the file back to `size` bytes, so a write that failed halfway leaves no broken line.
    virtual int Truncate(int file, std::uint64_t size) = 0;
    virtual int Sync(int file) = 0;
    virtual int Close(int file) = 0;
    /// The regular files of a folder; `held` is left false.
    virtual int List(const std::string& folder, std::vector<FileEntry>& files) = 0;
    /// Whether an open file holds `path`, this process's own included.
    virtual int Held(const std::string& path, bool& held) = 0;
    /// Removes the file unless an open file holds it (EWOULDBLOCK then).
    virtual int Remove(const std::string& path) = 0;
    /// Reads up to `headBytes` from the file's start and up to `tailBytes` from its end.
    virtual int ReadEnds(const std::string& path, std::size_t headBytes, std::size_t tailBytes,
                         FileEnds& ends) = 0;
};

/// The real file system.
std::unique_ptr<Disk> MakePosixDisk();

} // namespace recording
