#include "tools/feed/UdpSender.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace feed {

namespace {

// Doubling pauses from 1 ms give the system about a quarter of a second to drain its buffers.
constexpr int kBufferRetries = 8;

// These shortages can pass by themselves, so Send retries on them; apart from an interrupted call,
// other errors end it at once.
bool IsShortOfBuffers(int error)
{
    return error == ENOBUFS || error == EAGAIN || error == EWOULDBLOCK || error == ENOMEM;
}

} // namespace

std::unique_ptr<UdpSender> UdpSender::Open(const std::string& host, std::uint16_t port, bool broadcast,
                                           std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found); status != 0) {
        error = "cannot resolve '" + host + "': " + gai_strerror(status);
        return nullptr;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(port);

    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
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
    return std::unique_ptr<UdpSender>(new UdpSender(socket, address));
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
                                      reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        if (sent >= 0)
            return Outcome::Sent;
        const int code = errno;
        if (code == EINTR)
            continue;
        error = std::strerror(code);
        if (code == EACCES)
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
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address_.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address_.sin_port));
}

} // namespace feed
