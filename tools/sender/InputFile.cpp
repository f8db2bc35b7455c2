#include "tools/sender/InputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace sender {

namespace {

constexpr const char* kStandardInput = "standard input";

// Writes all of `bytes`; false with errno set when a write fails.
bool WriteAll(int file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(file, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}

} // namespace

std::variant<InputFile, std::string> InputFile::Open(const std::string& path, bool rereadable)
{
    if (path != "-")
        return InputFile(path, path, false);
    if (!rereadable)
        return InputFile("-", kStandardInput, false);

    const char* folder = std::getenv("TMPDIR");
    std::string copy =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/dravik-feed-XXXXXX";
    const int file = ::mkstemp(copy.data());
    if (file < 0)
        return std::string(kStandardInput) + ": cannot make a copy to read again: " + copy + ": " +
               std::strerror(errno);
    InputFile input(copy, kStandardInput, true);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !WriteAll(file, buffer, std::size_t(got))) {
            int error = got == 0 ? 0 : errno;
            if (::close(file) != 0 && error == 0)
                error = errno;
            if (error == 0)
                return input;
            return std::string(kStandardInput) + (got < 0 ? ": " : ": cannot copy it to read again: ") +
                   std::strerror(error);
        }
    }
}

InputFile::InputFile(std::string path, std::string name, bool temporary)
    : path_(std::move(path)), name_(std::move(name)), temporary_(temporary)
{
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, false))
{
}

InputFile::~InputFile()
{
    if (temporary_)
        ::unlink(path_.c_str());
}

} // namespace sender
