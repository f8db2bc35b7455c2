#include "tools/sender/UdpSender.h"

#include "feed/Quoted.h"
#include "net/Address.h"
#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace sender {

namespace {

// Doubling pauses from 1 ms give the system about a quarter of a second to drain its buffers.
constexpr int kBufferRetries = 8;

bool IsShortOfBuffers(int error)
{
    return error == ENOBUFS || error == EAGAIN || error == EWOULDBLOCK || error == ENOMEM;
}

struct AddressInfoDeleter {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

} // namespace

std::unique_ptr<UdpSender> UdpSender::Open(const std::string& host, std::uint16_t port, bool broadcast,
                                           std::string& error)
{
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    std::string scope;
    if (const std::size_t percent = name.find('%'); percent != std::string::npos) {
        scope = name.substr(percent + 1);
        name.resize(percent);
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    if (const int status = getaddrinfo(name.c_str(), nullptr, &hints, &answer); status != 0) {
        error = "cannot resolve " + feed::Quoted(host) + ": " + gai_strerror(status);
        return nullptr;
    }
    const std::unique_ptr<addrinfo, AddressInfoDeleter> found(answer);
    // IPv4 first, as before IPv6 was allowed: a name such as localhost keeps reaching a monitor that
    // listens on IPv4 only.
    const addrinfo* chosen = nullptr;
    for (const addrinfo* candidate = found.get(); candidate; candidate = candidate->ai_next) {
        if (candidate->ai_family == AF_INET) {
            chosen = candidate;
            break;
        }
        if (candidate->ai_family == AF_INET6 && !chosen)
            chosen = candidate;
    }
    if (!chosen) {
        error = "cannot resolve " + feed::Quoted(host) + ": no IPv4 or IPv6 address";
        return nullptr;
    }

    sockaddr_storage address{};
    std::memcpy(&address, chosen->ai_addr, chosen->ai_addrlen);
    const socklen_t addressSize = chosen->ai_addrlen;
    const int family = chosen->ai_family;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (family == AF_INET)
        v4->sin_port = htons(port);
    else
        v6->sin6_port = htons(port);

    if (!scope.empty()) {
        if (family != AF_INET6) {
            error = feed::Quoted(host) + ": an interface after \"%\" goes with IPv6 addresses";
            return nullptr;
        }
        // By the monitor's rule; glibc's resolver would take a name only for link-local scopes, not for
        // groups such as ff15::1234%eth0.
        const std::optional<std::uint32_t> index = net::InterfaceIndex(scope);
        if (!index) {
            error = feed::Quoted(host) + ": no network interface " + feed::Quoted(scope);
            return nullptr;
        }
        v6->sin6_scope_id = *index;
    }
    if (broadcast && family == AF_INET6) {
        error = feed::Quoted(host) + " is IPv6, which has no broadcast: --broadcast goes with IPv4 addresses";
        return nullptr;
    }

    const int socket = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return nullptr;
    }
    const int on = 1;
    if (broadcast && setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = std::string("cannot allow broadcast: ") + std::strerror(errno);
        ::close(socket);
        return nullptr;
    }
    // Without it the system picks the interface for a group by its routes, whatever "%" said.
    if (family == AF_INET6 && IN6_IS_ADDR_MULTICAST(&v6->sin6_addr) && v6->sin6_scope_id != 0) {
        const unsigned interface = v6->sin6_scope_id;
        if (setsockopt(socket, IPPROTO_IPV6, IPV6_MULTICAST_IF, &interface, sizeof interface) != 0) {
            error =
                "cannot send to the group on interface " + feed::Quoted(scope) + ": " + std::strerror(errno);
            ::close(socket);
            return nullptr;
        }
    }
    return std::unique_ptr<UdpSender>(new UdpSender(socket, address, addressSize));
}

UdpSender::~UdpSender()
{
    ::close(socket_);
}

UdpSender::Outcome UdpSender::Send(std::string_view datagram, std::string& error)
{
    auto pause = std::chrono::milliseconds(1);
    for (int attempt = 0;; ++attempt) {
        const ssize_t sent = ::sendto(socket_, datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&address_), addressSize_);
        if (sent >= 0)
            return Outcome::Sent;
        const int code = errno;
        if (code == EINTR)
            continue;
        error = std::strerror(code);
        if (code == EACCES && address_.ss_family == AF_INET)
            error += " (a broadcast address needs --broadcast)";
        if (!IsShortOfBuffers(code))
            return Outcome::Failed;
        if (attempt == kBufferRetries)
            return Outcome::Dropped;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

std::string UdpSender::Destination() const
{
    net::Address address;
    std::uint16_t port = 0;
    net::FromSocketAddress(address_, address, port);
    return net::EndpointText(address, port);
}

} // namespace sender
