#pragma once

// A recording opened to be read, closed when the handle goes.

#include <string>

namespace search {

class FileHandle {
public:
    explicit FileHandle(const std::string& path);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    /// Negative when the file could not be opened; Error() then says why.
    int Fd() const { return fd_; }
    /// The errno value of a failed open, or 0.
    int Error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace search
