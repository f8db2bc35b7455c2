#include "search/RecordingBytes.h"

#include "search/FileHandle.h"

#include <cerrno>
#include <unistd.h>

namespace search {

namespace {

class PosixRecordingBytes : public RecordingBytes {
public:
    explicit PosixRecordingBytes(const std::string& path) : file_(path) {}
    int Error() const { return file_.Error(); }

    int ReadAt(std::uint64_t offset, char* into, std::size_t size, std::size_t& got) override
    {
        got = 0;
        while (got < size) {
            const ssize_t read = ::pread(file_.Fd(), into + got, size - got, off_t(offset + got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                return errno;
            if (read == 0)
                break;
            got += std::size_t(read);
        }
        return 0;
    }

private:
    FileHandle file_;
};

} // namespace

std::unique_ptr<RecordingBytes> OpenRecordingBytes(const std::string& path, int& error)
{
    auto file = std::make_unique<PosixRecordingBytes>(path);
    error = file->Error();
    if (error != 0)
        return nullptr;
    return file;
}

} // namespace search
