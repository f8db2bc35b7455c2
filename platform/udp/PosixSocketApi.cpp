#include "platform/udp/SocketApi.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace udp {

namespace {

int SetIntOption(int socket, int level, int name, int value)
{
    return ::setsockopt(socket, level, name, &value, sizeof value) == 0 ? 0 : errno;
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

    int OpenSocket(int& socket) override
    {
        // Not inherited by programs started meanwhile, which would otherwise hold the port after a close.
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        return socket >= 0 ? 0 : errno;
    }

    int SetNonBlocking(int socket) override
    {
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

    int Bind(int socket, std::uint16_t port) override
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    }

    int Receive(int socket, char* buffer, std::size_t capacity, Received& received) override
    {
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC makes the result the datagram's real length, so an oversize one is recognised.
        const ssize_t length = ::recvfrom(socket, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT,
                                          reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (length < 0)
            return errno;
        received.length = static_cast<std::size_t>(length);
        return 0;
    }

    int TakePendingError(int socket, int& error) override
    {
        socklen_t size = sizeof error;
        return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? 0 : errno;
    }

    int PollReadable(int socket, bool& readable) override
    {
        pollfd watched{socket, POLLIN, 0};
        const int ready = ::poll(&watched, 1, 0);
        if (ready < 0)
            return errno;
        readable = ready > 0 && (watched.revents & (POLLIN | POLLERR)) != 0;
        return 0;
    }

    int Close(int socket) override { return ::close(socket) == 0 ? 0 : errno; }

    int HostName(std::string& name) override
    {
        char buffer[256] = {};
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
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
            return std::nullopt;
        std::optional<std::string> result;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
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
        const servent* service = ::getservbyname(name.c_str(), "udp");
        if (service == nullptr)
            return std::nullopt;
        return ntohs(static_cast<std::uint16_t>(service->s_port));
    }
};

} // namespace

std::unique_ptr<SocketApi> MakePosixSocketApi()
{
    return std::make_unique<PosixSocketApi>();
}

} // namespace udp
