#include "platform/udp/SocketApi.h"

#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace udp {

using net::Family;

namespace {

int SetIntOption(int socket, int level, int name, int value)
{
    return ::setsockopt(socket, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

int Domain(Family family)
{
    return family == Family::IPv4 ? AF_INET : AF_INET6;
}

// The arrival time and drop count that the kernel attached to a received datagram.
void ReadControlMessages(msghdr& message, Received& received)
{
    // A field with no matching message is left as the caller passed it in, so a reused Received
    // would keep the values of an earlier datagram.
    for (cmsghdr* control = CMSG_FIRSTHDR(&message); control != nullptr;
         control = CMSG_NXTHDR(&message, control)) {
        if (control->cmsg_level != SOL_SOCKET)
            continue;
        // The length is checked before the copy so that a short message is passed over rather than
        // read beyond its end. The copy goes through memcpy because the payload need not be
        // aligned for a timespec.
        if (control->cmsg_type == SCM_TIMESTAMPNS && control->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(control), sizeof stamp);
            // Nanoseconds are cut down to whole microseconds: 2 s and 1,500,999 ns give 2,001,500.
            received.arrivalMicros = std::int64_t(stamp.tv_sec) * 1'000'000 + stamp.tv_nsec / 1'000;
        } else if (control->cmsg_type == SO_RXQ_OVFL &&
                   control->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t))) {
            std::uint32_t drops = 0;
            std::memcpy(&drops, CMSG_DATA(control), sizeof drops);
            received.drops = drops;
        }
    }
}

class PosixSocketApi final : public SocketApi {
public:
    int Startup(StartupInfo& info) override
    {
        utsname system{};
        if (::uname(&system) != 0)
            return errno;
        info.version = "1.0";
        info.description = std::string("POSIX sockets on ") + system.sysname + " " + system.release + " (" +
                           system.machine + ")";
        info.systemStatus = "Ready";
        return 0;
    }

    int OpenSocket(Family family, int& socket) override
    {
        // Not inherited by programs started meanwhile, which would otherwise hold the port after a close.
        socket = ::socket(Domain(family), SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        return socket >= 0 ? 0 : errno;
    }

    int SetNonBlocking(int socket) override
    {
        // F_SETFL replaces all the status flags at once, so the present ones are read first and
        // kept.
        const int flags = ::fcntl(socket, F_GETFL);
        if (flags == -1)
            return errno;
        return ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : errno;
    }

    int EnableBroadcast(int socket) override { return SetIntOption(socket, SOL_SOCKET, SO_BROADCAST, 1); }

    int SetReceiveBuffer(int socket, int bytes) override
    {
        return SetIntOption(socket, SOL_SOCKET, SO_RCVBUF, bytes);
    }

    int EnableArrivalTimes(int socket) override
    {
        return SetIntOption(socket, SOL_SOCKET, SO_TIMESTAMPNS, 1);
    }

    int EnableDropCounts(int socket) override { return SetIntOption(socket, SOL_SOCKET, SO_RXQ_OVFL, 1); }

    int RestrictToJoinedGroups(int socket, Family family) override
    {
        // Linux has this option on for a new socket, so it is the 0 that narrows delivery to the
        // socket's own groups.
        return family == Family::IPv4 ? SetIntOption(socket, IPPROTO_IP, IP_MULTICAST_ALL, 0)
                                      : SetIntOption(socket, IPPROTO_IPV6, IPV6_MULTICAST_ALL, 0);
    }

    int Bind(int socket, const net::Address& address, std::uint16_t port) override
    {
        sockaddr_storage local;
        // The size depends on the address family; bind gets that rather than the size of the whole
        // storage.
        const socklen_t size = net::ToSocketAddress(address, port, local);
        return ::bind(socket, reinterpret_cast<const sockaddr*>(&local), size) == 0 ? 0 : errno;
    }

    int JoinGroup(int socket, const net::Group& group) override
    {
        // Any family other than IPv4 takes the IPv6 path below. Both paths copy the address bytes
        // unconverted, so they must already be in network order, and an interface index of 0
        // leaves the choice of interface to the system.
        if (group.address.family == Family::IPv4) {
            // ip_mreqn rather than ip_mreq: it names the interface by index, as the group does.
            ip_mreqn request{};
            std::memcpy(&request.imr_multiaddr, group.address.bytes.data(), sizeof request.imr_multiaddr);
            request.imr_address.s_addr = htonl(INADDR_ANY);
            request.imr_ifindex = static_cast<int>(group.interfaceIndex);
            return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 ? 0
                                                                                                      : errno;
        }
        ipv6_mreq request{};
        std::memcpy(&request.ipv6mr_multiaddr, group.address.bytes.data(), sizeof request.ipv6mr_multiaddr);
        request.ipv6mr_interface = group.interfaceIndex;
        return ::setsockopt(socket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0 ? 0 : errno;
    }

    int Receive(int socket, char* buffer, std::size_t capacity, Received& received) override
    {
        sockaddr_storage sender{};
        iovec data{buffer, capacity};
        // Room for the arrival time and the drop count, with some to spare.
        alignas(cmsghdr) char control[256];
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        // Both lengths are in-out: they go in as the room available, and recvmsg overwrites them
        // with what it filled, which is where the walk over the control messages stops.
        message.msg_controllen = sizeof control;
        // MSG_TRUNC makes the result the datagram's real length, so an oversize one is recognised.
        const ssize_t length = ::recvmsg(socket, &message, MSG_TRUNC | MSG_DONTWAIT);
        if (length < 0)
            return errno;
        // This can exceed `capacity`: a datagram of 2,000 bytes read into a buffer of 1,500
        // reports 2,000, with only 1,500 bytes stored, so the caller must compare the two before
        // using the buffer. A length of 0 is an empty datagram, not an end of input.
        received.length = static_cast<std::size_t>(length);
        net::FromSocketAddress(sender, received.sender, received.senderPort);
        // An IPv4 sender heard on a dual-stack socket is shown as the IPv4 address it is.
        received.sender = net::UnmappedIPv4(received.sender);
        ReadControlMessages(message, received);
        return 0;
    }

    int ReadQueueState(int socket, QueueState& state) override
    {
        std::uint32_t memory[SK_MEMINFO_VARS] = {};
        socklen_t size = sizeof memory;
        if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, memory, &size) != 0)
            return errno;
        // A kernel older than the drops figure answers with fewer.
        if (size < (SK_MEMINFO_DROPS + 1) * sizeof memory[0])
            return ENOPROTOOPT;
        state.drops = memory[SK_MEMINFO_DROPS];
        state.queuedBytes = memory[SK_MEMINFO_RMEM_ALLOC];
        return 0;
    }

    int TakePendingError(int socket, int& error) override
    {
        socklen_t size = sizeof error;
        // Two errors are kept apart here: `error` receives the one that was pending on the socket,
        // while the return value tells whether the query itself worked.
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? 0 : errno;
    }

    int PollReadable(int socket, bool& readable) override
    {
        pollfd watched{socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, 0);
        if (ready < 0)
            return errno;
        // POLLERR is reported without being asked for. It counts as readable so that a socket with
        // only an error pending is attended to as well.
        readable = ready > 0 && (watched.revents & (POLLIN | POLLERR)) != 0;
        return 0;
    }

    // On Linux the descriptor is released even when close reports an error such as EINTR. A failed
    // close must not be repeated, since the number may by then belong to another file.
    int Close(int socket) override { return ::close(socket) == 0 ? 0 : errno; }

    int HostName(std::string& name) override
    {
        char buffer[256] = {};
        // One byte is held back from the zeroed buffer, so the name ends in a NUL even if
        // gethostname cuts it off without writing one.
        if (::gethostname(buffer, sizeof buffer - 1) != 0)
            return errno;
        name = buffer;
        return 0;
    }

    std::optional<std::string> FirstIPv4Address(const std::string& host) override
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        // This can block for as long as the resolver takes. The hints admit IPv4 results only,
        // which is what allows the cast to sockaddr_in below.
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
            return std::nullopt;
        std::optional<std::string> result;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        // The text is copied into `result` before the list that holds the address is freed.
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            result = text;
        ::freeaddrinfo(found);
        return result;
    }

    std::optional<std::uint16_t> UdpServicePort(const std::string& name) override
    {
        // The C interface would stop at an embedded NUL and match a shorter name.
        if (name.empty() || name.find('\0') != std::string::npos)
            return std::nullopt;
        // The entry lies in storage that the C library may reuse at the next such call, so the
        // port is taken out at once and the pointer is not kept.
        const servent* service = ::getservbyname(name.c_str(), "udp");
        if (service == nullptr)
            return std::nullopt;
        // s_port is an int holding a 16-bit value in network order, so it is narrowed before the
        // swap. On a little-endian machine port 53 arrives as 13568 (0x3500) and becomes 0x0035.
        return ntohs(static_cast<std::uint16_t>(service->s_port));
    }
};

} // namespace

std::unique_ptr<SocketApi> MakePosixSocketApi()
{
    return std::make_unique<PosixSocketApi>();
}

} // namespace udp
