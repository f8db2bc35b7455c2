#include "recorder/ListeningSocket.h"

#include "net/SocketAddress.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>
#include <utility>

namespace recorder {

namespace {

// As the window asks; the system may grant less (net.core.rmem_max). systemd's socket has its own.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

int SetIntOption(int socket, int level, int name, int value)
{
    return ::setsockopt(socket, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

std::string Failed(const std::string& step, int error)
{
    return step + ": " + std::strerror(error);
}

int JoinGroup(int socket, const net::Group& group)
{
    if (group.address.family == net::Family::IPv4) {
        ip_mreqn request{};
        std::memcpy(&request.imr_multiaddr, group.address.bytes.data(), sizeof request.imr_multiaddr);
        request.imr_address.s_addr = htonl(INADDR_ANY);
        request.imr_ifindex = static_cast<int>(group.interfaceIndex);
        return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 ? 0 : errno;
    }
    ipv6_mreq request{};
    std::memcpy(&request.ipv6mr_multiaddr, group.address.bytes.data(), sizeof request.ipv6mr_multiaddr);
    request.ipv6mr_interface = group.interfaceIndex;
    return ::setsockopt(socket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0 ? 0 : errno;
}

// What both kinds of socket are asked for. A refusal of the arrival times or the drop count only costs
// a figure (the time of the read instead; no count), no reason to refuse to record.
int Prepare(int socket, net::Family family, const RecorderOptions& options, bool joinedBefore)
{
    static_cast<void>(SetIntOption(socket, SOL_SOCKET, SO_TIMESTAMPNS, 1));
    static_cast<void>(SetIntOption(socket, SOL_SOCKET, SO_RXQ_OVFL, 1));
    if (options.groups.empty())
        return 0;
    static_cast<void>(family == net::Family::IPv4
                          ? SetIntOption(socket, IPPROTO_IP, IP_MULTICAST_ALL, 0)
                          : SetIntOption(socket, IPPROTO_IPV6, IPV6_MULTICAST_ALL, 0));
    for (const net::Group& group : options.groups) {
        const int error = JoinGroup(socket, group);
        // systemd's socket keeps its groups from the recorder before.
        if (error != 0 && !(joinedBefore && error == EADDRINUSE))
            return error;
    }
    return 0;
}

} // namespace

std::variant<ListeningSocket, std::string> ListeningSocket::Open(const RecorderOptions& options)
{
    ListeningSocket socket;
    const int handed = ::sd_listen_fds(1);
    if (handed < 0)
        return Failed("the sockets systemd handed over", -handed);
    if (handed > 1)
        return std::string("systemd handed over ") + std::to_string(handed) +
               " sockets; the recorder takes one (one ListenDatagram= in its socket unit)";
    if (handed == 1) {
        const int descriptor = SD_LISTEN_FDS_START;
        if (::sd_is_socket(descriptor, AF_UNSPEC, SOCK_DGRAM, -1) <= 0)
            return std::string("the socket systemd handed over is no datagram socket (ListenDatagram= in "
                               "the socket unit)");
        socket.descriptor_ = descriptor;
        socket.fromSystemd_ = true;
        // Not passed on to anything the recorder might start.
        ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    } else {
        const net::Address address =
            options.bind ? *options.bind
            : !options.groups.empty() && options.groups.front().address.family == net::Family::IPv6
                ? net::Address::AnyIPv6()
                : net::Address::AnyIPv4();
        const int domain = address.family == net::Family::IPv4 ? AF_INET : AF_INET6;
        socket.descriptor_ = ::socket(domain, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (socket.descriptor_ < 0)
            return Failed("cannot open a socket", errno);
        if (address.family == net::Family::IPv4) {
            if (const int error = SetIntOption(socket.descriptor_, SOL_SOCKET, SO_BROADCAST, 1); error != 0)
                return Failed("cannot receive broadcasts", error);
        }
        static_cast<void>(SetIntOption(socket.descriptor_, SOL_SOCKET, SO_RCVBUF, kReceiveBufferBytes));
        sockaddr_storage local{};
        const socklen_t size = net::ToSocketAddress(address, options.port, local);
        if (::bind(socket.descriptor_, reinterpret_cast<const sockaddr*>(&local), size) != 0)
            return Failed("cannot listen on " + net::EndpointText(address, options.port), errno);
    }

    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(socket.descriptor_, reinterpret_cast<sockaddr*>(&bound), &size) != 0)
        return Failed("cannot learn the socket's address", errno);
    if (bound.ss_family != AF_INET && bound.ss_family != AF_INET6)
        return std::string("the socket systemd handed over is no IPv4 or IPv6 socket");
    net::FromSocketAddress(bound, socket.address_, socket.port_);
    for (const net::Group& group : options.groups) {
        // An IPv6 socket hears IPv4 too unless it is IPv6 only; an IPv4 socket hears no IPv6.
        if (group.address.family == net::Family::IPv6 && socket.address_.family == net::Family::IPv4)
            return "cannot join " + net::AddressText(group.address) + " on " + socket.Describe() +
                   ": the socket is IPv4";
    }
    if (const int error = Prepare(socket.descriptor_, socket.address_.family, options, socket.fromSystemd_);
        error != 0)
        return Failed("cannot join the groups on " + socket.Describe(), error);
    return socket;
}

ListeningSocket::~ListeningSocket()
{
    if (descriptor_ >= 0 && !fromSystemd_)
        ::close(descriptor_);
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), fromSystemd_(other.fromSystemd_),
      address_(other.address_), port_(other.port_)
{
}

std::string ListeningSocket::Describe() const
{
    return net::EndpointText(address_, port_) + (fromSystemd_ ? " (systemd's socket)" : "");
}

} // namespace recorder
