#pragma once

// Stream buffers over a file descriptor: reads that count the bytes they take, and reads and writes that
// keep the errno of a failure, which a file stream loses.

#include <atomic>
#include <cstdint>
#include <streambuf>
#include <vector>

namespace fileio {

/// Reads the descriptor it is given, which it does not close.
class InputBuffer : public std::streambuf {
public:
    /// Adds each read's bytes to `bytesRead`, when given, which others may watch.
    explicit InputBuffer(int descriptor, std::atomic<std::uint64_t>* bytesRead = nullptr);
    /// The errno of a failed read, else 0.
    int Error() const { return error_; }

protected:
    int_type underflow() override;

private:
    int descriptor_;
    std::atomic<std::uint64_t>* bytesRead_;
    std::vector<char> buffer_;
    int error_ = 0;
};

/// Writes to the descriptor it is given, which it does not close, in large writes.
class OutputBuffer : public std::streambuf {
public:
    explicit OutputBuffer(int descriptor);
    /// The errno of the first failed write, else 0; nothing is written after it.
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool WriteOut(const char* bytes, std::size_t count);

    int descriptor_;
    std::vector<char> buffer_;
    int error_ = 0;
};

} // namespace fileio
