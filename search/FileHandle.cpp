#include "search/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace search {

FileHandle::FileHandle(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (fd_ < 0)
        error_ = errno;
}

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace search
