#pragma once

// Takes the datagrams waiting on a socket in batches, with one recvmmsg call a batch, into room made once:
// the headers, the buffers, the senders' addresses and the room for what the kernel attaches (arrival
// time, drop count) are allocated with the receiver, and no datagram allocates. A datagram longer than
// the window's buffer is discarded whole, as the window discards it.

#include "net/Address.h"

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct mmsghdr;

namespace recorder {

class BatchReceiver {
public:
    /// Datagrams one call takes at most.
    static constexpr std::size_t Batch = 64;
    /// As the window reads them: a longer datagram is "too long" and not kept.
    static constexpr std::size_t BufferSize = 1024;

    struct Datagram {
        std::string_view bytes;
        /// "127.0.0.1:40000", "[::1]:40000": an IPv4 sender on an IPv6 socket as the IPv4 address it is.
        std::string_view sender;
        /// When the kernel took it in, in microseconds since 1970-01-01 UTC; nothing when it said not.
        std::optional<std::int64_t> arrivalMicros;
        /// The socket's count of drops when it was queued; the kernel says nothing while it is 0.
        std::optional<std::uint32_t> drops;
        bool tooLong = false;
    };

    BatchReceiver();
    ~BatchReceiver();
    BatchReceiver(const BatchReceiver&) = delete;
    BatchReceiver& operator=(const BatchReceiver&) = delete;

    /// Takes what waits on `socket`, up to Batch datagrams, without waiting: the count taken (0: none
    /// waited), or -errno of a failure.
    int Receive(int socket);
    /// The `index`th datagram of the latest Receive; its views last until the next.
    const Datagram& At(std::size_t index) const { return datagrams_[index]; }

private:
    struct Room;
    /// The sender's text for the `index`th datagram, made anew only when the sender changes: a feed from
    /// many senders allocates for each change.
    std::string_view SenderText(std::size_t index);

    std::unique_ptr<Room> room_;
    std::array<Datagram, Batch> datagrams_{};
};

} // namespace recorder
