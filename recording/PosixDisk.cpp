/*
 * Implements the disk operations with POSIX calls and hands failures back as errno values. Create,
 * Held and Remove work together through flock: the writer keeps an exclusive lock for as long as
 * its file is open, and the other two try for a lock without waiting to learn whether someone has
 * it. These locks are advisory, so they bind only programs that also ask for them.
 */
#include "recording/Disk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording {

namespace {

int Result(int returned)
{
    // Must be called directly on the system call's result, before another call can change errno.
    return returned == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    // An inode number is unique only within its device, so both are compared.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads `length` bytes at `offset`, fewer only at the end of the file.
int ReadAt(int file, std::uint64_t offset, std::size_t length, std::string& into)
{
    into.resize(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t read = ::pread(file, into.data() + got, length - got, off_t(offset + got));
        // A signal interrupted the read before any byte arrived; the same range is asked for
        // again.
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            break;
        got += std::size_t(read);
    }
    // Drops the unread rest when the file ended early, so `into` holds only bytes really read.
    into.resize(got);
    return 0;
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
        // EEXIST also comes up when a plain file has the name, so the type decides between success
        // and ENOTDIR.
        if (error == EEXIST && ::stat(path.c_str(), &status) == 0)
            return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
        return error;
    }

    int Create(const std::string& path, int& file) override
    {
        // O_EXCL makes the call fail when the name exists, so an earlier recording is never opened
        // for writing.
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        if (file < 0)
            return errno;
        // Another window may have found the new file unheld and removed it before the lock: then the
        // name is free again, and taken as any other.
        struct stat opened {};
        struct stat named {};
        // The lock belongs to the opened file, not to its name. Comparing the two afterwards shows
        // whether the path still leads to the locked file; if it was removed or replaced
        // meanwhile, writing would go to a file nobody can find.
        if (::flock(file, LOCK_EX) != 0 || ::fstat(file, &opened) != 0 || ::stat(path.c_str(), &named) != 0 ||
            !SameFile(opened, named)) {
            ::close(file);
            file = -1;
            return EEXIST;
        }
        return 0;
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
            // A write may take only part of the bytes; the loop goes on with the rest.
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return 0;
    }

    int Truncate(int file, std::uint64_t size) override { return Result(::ftruncate(file, off_t(size))); }
    int Sync(int file) override { return Result(::fdatasync(file)); }
    // Closing the descriptor also releases the lock that Create took.
    int Close(int file) override { return Result(::close(file)); }

    int List(const std::string& folder, std::vector<FileEntry>& files) override
    {
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            return errno;
        while (const dirent* entry = ::readdir(directory)) {
            struct stat status {};
            // A file that vanished since readdir is skipped rather than failing the listing.
            // Symbolic links are not followed, so they do not count as regular files.
            if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode))
                files.push_back({entry->d_name, static_cast<std::uint64_t>(status.st_size)});
        }
        ::closedir(directory);
        return 0;
    }

    int Held(const std::string& path, bool& held) override
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            return errno;
        // A shared lock is refused only while someone holds the file for writing.
        const int locked = ::flock(file, LOCK_SH | LOCK_NB);
        // Saved before close, which may change errno.
        const int error = locked == 0 ? 0 : errno;
        ::close(file);
        // A refused lock is the answer, not a failure, so it returns 0; other errors are passed
        // on. If the lock was granted, the close above has already dropped it.
        held = error == EWOULDBLOCK;
        return held ? 0 : error;
    }

    int Remove(const std::string& path) override
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            return errno;
        // Held while it is unlinked, so no writer can take it in between.
        int error = ::flock(file, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        // Unlinked only with the lock in hand; a file in use keeps its name and the caller gets
        // EWOULDBLOCK.
        if (error == 0)
            error = Result(::unlink(path.c_str()));
        ::close(file);
        return error;
    }

    int ReadEnds(const std::string& path, std::size_t headBytes, std::size_t tailBytes,
                 FileEnds& ends) override
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            return errno;
        struct stat status {};
        int error = Result(::fstat(file, &status));
        if (error == 0) {
            ends.size = std::uint64_t(status.st_size);
            ends.modifiedMicros =
                std::int64_t(status.st_mtim.tv_sec) * 1'000'000 + status.st_mtim.tv_nsec / 1000;
            // A file shorter than `tailBytes` is read from its start: 100 bytes with a limit of
            // 4096 give offset 0, so head and tail may overlap.
            const std::uint64_t tailAt = ends.size > tailBytes ? ends.size - tailBytes : 0;
            error = ReadAt(file, 0, headBytes, ends.head);
            if (error == 0)
                error = ReadAt(file, tailAt, std::size_t(ends.size - tailAt), ends.tail);
        }
        ::close(file);
        return error;
    }
};

} // namespace

std::unique_ptr<Disk> MakePosixDisk()
{
    return std::make_unique<PosixDisk>();
}

} // namespace recording
