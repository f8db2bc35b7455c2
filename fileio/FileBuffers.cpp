#include "fileio/FileBuffers.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace fileio {

namespace {

constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

} // namespace

InputBuffer::InputBuffer(int descriptor, std::atomic<std::uint64_t>* bytesRead)
    : descriptor_(descriptor), bytesRead_(bytesRead), buffer_(kBufferBytes)
{
}

InputBuffer::int_type InputBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (error_ != 0)
        return traits_type::eof();
    ssize_t got = 0;
    do {
        got = ::read(descriptor_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error_ = errno;
        return traits_type::eof();
    }
    if (got == 0)
        return traits_type::eof();
    if (bytesRead_ != nullptr)
        bytesRead_->fetch_add(std::uint64_t(got), std::memory_order_relaxed);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
}

OutputBuffer::OutputBuffer(int descriptor) : descriptor_(descriptor), buffer_(kBufferBytes)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c)
{
    if (sync() != 0)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputBuffer::xsputn(const char* bytes, std::streamsize count)
{
    const auto size = std::size_t(count);
    if (size <= std::size_t(epptr() - pptr())) {
        std::memcpy(pptr(), bytes, size);
        pbump(int(count));
        return count;
    }
    // Larger than the room left: out with what waits, and a large piece goes straight through.
    if (sync() != 0)
        return 0;
    if (size >= buffer_.size())
        return WriteOut(bytes, size) ? count : 0;
    std::memcpy(pptr(), bytes, size);
    pbump(int(count));
    return count;
}

int OutputBuffer::sync()
{
    const auto waiting = std::size_t(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return WriteOut(buffer_.data(), waiting) ? 0 : -1;
}

bool OutputBuffer::WriteOut(const char* bytes, std::size_t count)
{
    while (count > 0 && error_ == 0) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            error_ = errno;
            break;
        }
        bytes += written;
        count -= std::size_t(written);
    }
    return error_ == 0;
}

} // namespace fileio
