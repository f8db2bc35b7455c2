#include "recording/RecorderPresence.h"

#include "recording/Disk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording {

namespace {

constexpr std::string_view kPrefix = ".recorder-";
constexpr std::string_view kLockExtension = ".lock";
constexpr std::string_view kDraftExtension = ".tmp";
constexpr std::string_view kProgram = "dravik-recorder";

// The line comes first and ends before the counts: read, settled, system drops, retired.
constexpr std::size_t kCountsAt = 4096;
constexpr std::size_t kCounts = 4;
constexpr std::size_t kFileBytes = kCountsAt + kCounts * sizeof(std::uint64_t);

bool IsPresenceName(std::string_view name)
{
    return name.starts_with(kPrefix) && (name.ends_with(kLockExtension) || name.ends_with(kDraftExtension));
}

template <typename Number> bool ParseNumber(std::string_view text, Number& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> PresenceNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        if (IsPresenceName(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

bool SameFile(int file, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(file, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::optional<RecorderInfo> ReadInfo(int file)
{
    char line[kCountsAt];
    const ssize_t got = ::pread(file, line, sizeof line, 0);
    if (got <= 0)
        return std::nullopt;
    const std::string_view text(line, std::size_t(got));
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    return ParsePresenceLine(text.substr(0, end));
}

std::optional<RecorderCounts> ReadCounts(int file)
{
    std::uint64_t counts[kCounts] = {};
    if (::pread(file, counts, sizeof counts, off_t(kCountsAt)) != ssize_t(sizeof counts))
        return std::nullopt;
    return RecorderCounts{counts[0], counts[1], counts[2], counts[3] != 0};
}

// Removes the files of recorders that are gone, those whose lock nobody holds, and says what they held.
std::vector<GoneRecorder> RemoveLeftOver(const std::string& folder)
{
    std::vector<GoneRecorder> gone;
    for (const std::string& name : PresenceNames(folder)) {
        const std::string path = folder + '/' + name;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        // Held while it is unlinked; one renamed over it meanwhile is another file, and stays.
        if (::flock(file, LOCK_EX | LOCK_NB) == 0 && SameFile(file, path)) {
            // A draft's recorder was gone before it read anything.
            const std::optional<RecorderInfo> info = ReadInfo(file);
            const std::optional<RecorderCounts> counts = ReadCounts(file);
            if (name.ends_with(kLockExtension) && info && counts)
                gone.push_back({*info, *counts});
            ::unlink(path.c_str());
        }
        ::close(file);
    }
    std::sort(gone.begin(), gone.end(),
              [](const GoneRecorder& a, const GoneRecorder& b) { return a.info.pid < b.info.pid; });
    return gone;
}

int WriteAll(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        bytes.remove_prefix(std::size_t(written));
    }
    return 0;
}

void Store(std::uint64_t& count, std::uint64_t value)
{
    std::atomic_ref(count).store(value, std::memory_order_relaxed);
}

std::uint64_t Load(std::uint64_t& count)
{
    return std::atomic_ref(count).load(std::memory_order_relaxed);
}

} // namespace

RecorderPresence::RecorderPresence(const std::string& folder, RecorderInfo info) : counts_(unmapped_)
{
    info.pid = int(::getpid());
    error_ = MakePosixDisk()->MakeFolder(folder);
    if (error_ != 0)
        return;
    gone_ = RemoveLeftOver(folder);
    const std::string stem = folder + '/' + std::string(kPrefix) + std::to_string(info.pid);
    const std::string draft = stem + std::string(kDraftExtension);
    path_ = stem + std::string(kLockExtension);
    const std::string line = PresenceLine(info) + '\n';
    if (line.size() > kCountsAt) {
        error_ = EOVERFLOW;
        return;
    }
    // Written whole and locked before it takes its name, so a window never reads a live file half
    // written, nor finds one whose lock is not yet taken. Another recorder starting at the same time may
    // take the draft for a left-over one before it is locked: then it is made again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        error_ = Announce(draft, line);
        if (error_ != ENOENT)
            break;
    }
}

int RecorderPresence::Announce(const std::string& draft, const std::string& line)
{
    file_ = ::open(draft.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file_ < 0)
        return errno;
    int error = ::flock(file_, LOCK_EX) == 0 ? 0 : errno;
    if (error == 0 && !SameFile(file_, draft))
        error = ENOENT;
    if (error == 0)
        error = WriteAll(file_, line);
    // The counts begin at zero, as the file grows.
    if (error == 0 && ::ftruncate(file_, off_t(kFileBytes)) != 0)
        error = errno;
    void* mapping = MAP_FAILED;
    if (error == 0) {
        mapping = ::mmap(nullptr, kFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file_, 0);
        if (mapping == MAP_FAILED)
            error = errno;
    }
    if (error == 0 && ::rename(draft.c_str(), path_.c_str()) != 0)
        error = errno;
    if (error != 0) {
        if (mapping != MAP_FAILED)
            ::munmap(mapping, kFileBytes);
        if (error != ENOENT)
            ::unlink(draft.c_str());
        ::close(file_);
        file_ = -1;
        return error;
    }
    mapping_ = mapping;
    counts_ = reinterpret_cast<std::uint64_t*>(static_cast<char*>(mapping_) + kCountsAt);
    return 0;
}

RecorderPresence::~RecorderPresence()
{
    if (file_ < 0)
        return;
    if (!retired_)
        ::unlink(path_.c_str());
    ::munmap(mapping_, kFileBytes);
    ::close(file_);
}

void RecorderPresence::StoreRead(std::uint64_t read)
{
    Store(counts_[0], read);
}

void RecorderPresence::StoreSettled(std::uint64_t settled)
{
    Store(counts_[1], settled);
}

void RecorderPresence::StoreSystemDrops(std::uint64_t drops)
{
    Store(counts_[2], drops);
}

RecorderCounts RecorderPresence::Counts() const
{
    return {Load(counts_[0]), Load(counts_[1]), Load(counts_[2]), Load(counts_[3]) != 0};
}

void RecorderPresence::Retire()
{
    Store(counts_[3], 1);
    retired_ = true;
}

std::vector<RecorderInfo> LiveRecorders(const std::string& folder)
{
    std::vector<RecorderInfo> live;
    for (const std::string& name : PresenceNames(folder)) {
        if (!name.ends_with(kLockExtension))
            continue;
        const std::string path = folder + '/' + name;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        // A shared lock is refused only while the recorder holds its own.
        if (::flock(file, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            if (std::optional<RecorderInfo> info = ReadInfo(file))
                live.push_back(std::move(*info));
        }
        ::close(file);
    }
    std::sort(live.begin(), live.end(),
              [](const RecorderInfo& a, const RecorderInfo& b) { return a.pid < b.pid; });
    return live;
}

std::string PresenceLine(const RecorderInfo& info)
{
    std::string line = std::string(kProgram) + " pid=" + std::to_string(info.pid) +
                       " port=" + std::to_string(info.port) + " bind=" + info.bind + " groups=";
    for (std::size_t i = 0; i < info.groups.size(); ++i)
        line += (i > 0 ? "," : "") + info.groups[i];
    return line;
}

std::optional<RecorderInfo> ParsePresenceLine(std::string_view line)
{
    RecorderInfo info;
    bool pid = false;
    bool port = false;
    bool bind = false;
    std::size_t at = 0;
    for (bool first = true; at <= line.size(); first = false) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view word = line.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (word != kProgram)
                return std::nullopt;
            continue;
        }
        if (word.empty())
            continue;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);
        if (key == "pid") {
            pid = ParseNumber(value, info.pid) && info.pid > 0;
        } else if (key == "port") {
            port = ParseNumber(value, info.port);
        } else if (key == "bind") {
            info.bind = value;
            bind = !value.empty();
        } else if (key == "groups") {
            for (std::size_t from = 0; from < value.size();) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                if (comma > from)
                    info.groups.emplace_back(value.substr(from, comma - from));
                from = comma + 1;
            }
        }
        // Other keys are a later version's, and pass.
    }
    if (!pid || !port || !bind)
        return std::nullopt;
    return info;
}

} // namespace recording
