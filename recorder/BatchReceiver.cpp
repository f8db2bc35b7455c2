#include "recorder/BatchReceiver.h"

#include "net/SocketAddress.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/uio.h>

namespace recorder {

namespace {

// Room for the arrival time and the drop count, with some to spare.
constexpr std::size_t kControlBytes = CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(std::uint32_t)) + 64;

} // namespace

struct BatchReceiver::Room {
    std::array<mmsghdr, Batch> headers{};
    std::array<iovec, Batch> pieces{};
    std::array<sockaddr_storage, Batch> senders{};
    std::array<std::array<char, BufferSize>, Batch> buffers{};
    struct alignas(cmsghdr) Control {
        char bytes[kControlBytes];
    };
    std::array<Control, Batch> controls{};
    // The latest sender, whose text is seldom made anew since a feed mostly comes from one.
    sockaddr_storage lastSender{};
    socklen_t lastSenderSize = 0;
    std::string lastSenderText;
    // Each datagram's copy of its sender's text, so the views of a batch last together.
    std::array<std::string, Batch> senderTexts;
};

BatchReceiver::BatchReceiver() : room_(std::make_unique<Room>())
{
    // Room for the longest text, "[ffff:...:ffff%4294967295]:65535" and then some, so copies never grow.
    room_->lastSenderText.reserve(80);
    for (std::string& text : room_->senderTexts)
        text.reserve(80);
}

BatchReceiver::~BatchReceiver() = default;

int BatchReceiver::Receive(int socket)
{
    Room& room = *room_;
    for (std::size_t i = 0; i < Batch; ++i) {
        room.pieces[i] = {room.buffers[i].data(), BufferSize};
        msghdr& header = room.headers[i].msg_hdr;
        header.msg_name = &room.senders[i];
        header.msg_namelen = sizeof room.senders[i];
        header.msg_iov = &room.pieces[i];
        header.msg_iovlen = 1;
        header.msg_control = room.controls[i].bytes;
        header.msg_controllen = kControlBytes;
        header.msg_flags = 0;
        room.headers[i].msg_len = 0;
    }
    int taken = 0;
    do
        taken = ::recvmmsg(socket, room.headers.data(), Batch, MSG_DONTWAIT, nullptr);
    while (taken < 0 && errno == EINTR);
    if (taken < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;

    for (std::size_t i = 0; i < std::size_t(taken); ++i) {
        msghdr& header = room.headers[i].msg_hdr;
        Datagram& datagram = datagrams_[i];
        datagram = {};
        // The kernel cut it to the buffer: it was longer.
        datagram.tooLong = (header.msg_flags & MSG_TRUNC) != 0;
        if (!datagram.tooLong)
            datagram.bytes = std::string_view(room.buffers[i].data(), room.headers[i].msg_len);
        for (cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr;
             control = CMSG_NXTHDR(&header, control)) {
            if (control->cmsg_level != SOL_SOCKET)
                continue;
            if (control->cmsg_type == SCM_TIMESTAMPNS && control->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(control), sizeof stamp);
                datagram.arrivalMicros = std::int64_t(stamp.tv_sec) * 1'000'000 + stamp.tv_nsec / 1'000;
            } else if (control->cmsg_type == SO_RXQ_OVFL &&
                       control->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t))) {
                std::uint32_t drops = 0;
                std::memcpy(&drops, CMSG_DATA(control), sizeof drops);
                datagram.drops = drops;
            }
        }
        datagram.sender = SenderText(i);
    }
    return taken;
}

std::string_view BatchReceiver::SenderText(std::size_t index)
{
    Room& room = *room_;
    const socklen_t size = room.headers[index].msg_hdr.msg_namelen;
    if (room.lastSenderText.empty() || size != room.lastSenderSize ||
        std::memcmp(&room.senders[index], &room.lastSender, size) != 0) {
        room.lastSender = room.senders[index];
        room.lastSenderSize = size;
        net::Address address;
        std::uint16_t port = 0;
        net::FromSocketAddress(room.senders[index], address, port);
        room.lastSenderText = net::EndpointText(net::UnmappedIPv4(address), port);
    }
    room.senderTexts[index].assign(room.lastSenderText);
    return room.senderTexts[index];
}

} // namespace recorder
