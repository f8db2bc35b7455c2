#pragma once

// The few file operations a recording makes, behind a seam so tests can make the disk fill up or refuse.
// Every call returns 0 on success or the errno value of its failure.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

struct FileEntry {
    std::string name; ///< within the folder
    std::uint64_t size = 0;
};

class Disk {
public:
    virtual ~Disk() = default;

    /// Creates the folder and any missing parents; an existing folder is fine.
    virtual int MakeFolder(const std::string& path) = 0;
    /// Creates a new file for appending; EEXIST when the name is taken.
    virtual int Create(const std::string& path, int& file) = 0;
    /// Writes all of `bytes`, or fails.
    virtual int Write(int file, std::string_view bytes) = 0;
    /// Cuts the file back to `size` bytes, so a write that failed halfway leaves no broken line.
    virtual int Truncate(int file, std::uint64_t size) = 0;
    virtual int Sync(int file) = 0;
    virtual int Close(int file) = 0;
    /// The regular files of a folder.
    virtual int List(const std::string& folder, std::vector<FileEntry>& files) = 0;
    virtual int Remove(const std::string& path) = 0;
};

/// The real file system.
std::unique_ptr<Disk> MakePosixDisk();

} // namespace recording
