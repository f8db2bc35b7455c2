#pragma once

// Datagrams on their way from the caller's thread to the recorder's, packed one after another in one
// buffer: adding one costs a copy and no allocation once the buffer has grown, and the writer takes the
// whole batch at once by swapping buffers. Not locked: the recorder holds its mutex around it.

#include <cstdint>
#include <string>
#include <string_view>

namespace recording {

class DatagramBatch {
public:
    struct Item {
        enum class Kind : std::uint32_t { Datagram, SystemDrops };
        Kind kind = Kind::Datagram;
        /// A datagram's arrival time; for SystemDrops, how many the system dropped.
        std::int64_t value = 0;
        /// For SystemDrops, the socket's count so far.
        std::uint64_t total = 0;
        std::string_view sender;
        std::string_view bytes;
    };

    void AddDatagram(std::int64_t utcMicros, std::string_view sender, std::string_view bytes);
    void AddSystemDrops(std::uint64_t count, std::uint64_t total);

    /// Bytes held, headers included.
    std::size_t Size() const { return buffer_.size(); }
    bool Empty() const { return buffer_.empty(); }
    /// Keeps the buffer's room for the next batch.
    void Clear() { buffer_.clear(); }
    void Swap(DatagramBatch& other) noexcept { buffer_.swap(other.buffer_); }

    /// Calls `visit` with each item in the order added; the views last until the batch changes.
    template <typename Visit> void ForEach(Visit&& visit) const
    {
        std::size_t at = 0;
        while (at < buffer_.size())
            visit(ItemAt(at));
    }

    /// What one datagram adds beside its bytes and its sender.
    static constexpr std::size_t kHeaderBytes = 32;

private:
    /// Reads the item at `at` and moves `at` past it.
    Item ItemAt(std::size_t& at) const;

    std::string buffer_;
};

} // namespace recording
