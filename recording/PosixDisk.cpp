#include "recording/Disk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording {

namespace {

int Result(int returned)
{
    return returned == 0 ? 0 : errno;
}

class PosixDisk final : public Disk {
public:
    int MakeFolder(const std::string& path) override
    {
        // Each missing parent in turn; only the last step's failure matters.
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (::mkdir(path.c_str(), 0700) == 0)
            return 0;
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(path.c_str(), &status) == 0)
            return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
        return error;
    }

    int Create(const std::string& path, int& file) override
    {
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        return file >= 0 ? 0 : errno;
    }

    int Write(int file, std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(file, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return 0;
    }

    int Truncate(int file, std::uint64_t size) override { return Result(::ftruncate(file, off_t(size))); }
    int Sync(int file) override { return Result(::fdatasync(file)); }
    int Close(int file) override { return Result(::close(file)); }

    int List(const std::string& folder, std::vector<FileEntry>& files) override
    {
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            return errno;
        while (const dirent* entry = ::readdir(directory)) {
            struct stat status {};
            if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode))
                files.push_back({entry->d_name, static_cast<std::uint64_t>(status.st_size)});
        }
        ::closedir(directory);
        return 0;
    }

    int Remove(const std::string& path) override { return Result(::unlink(path.c_str())); }
};

} // namespace

std::unique_ptr<Disk> MakePosixDisk()
{
    return std::make_unique<PosixDisk>();
}

} // namespace recording
