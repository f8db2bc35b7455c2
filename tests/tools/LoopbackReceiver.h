#pragma once

// A UDP socket on loopback that tests send to and read back from, without Qt's network module.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

/// A UDP socket bound to an ephemeral port on 127.0.0.1, or on ::1 for AF_INET6.
class LoopbackReceiver {
public:
    explicit LoopbackReceiver(int family = AF_INET)
    {
        socket_ = ::socket(family, SOCK_DGRAM, 0);
        // As root, past the system's cap, so a burst of the largest datagrams waits whole to be read.
        const int buffer = 4 * 1024 * 1024;
        if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
            ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            length = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof v4;
        }
        auto* any = reinterpret_cast<sockaddr*>(&address);
        if (::bind(socket_, any, length) == 0 && ::getsockname(socket_, any, &length) == 0)
            port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }
    ~LoopbackReceiver() { ::close(socket_); }
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    quint16 Port() const { return port_; }

    /// The next datagram, or nothing when none comes within `waitMs`.
    std::optional<QByteArray> Receive(int waitMs)
    {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) != 1)
            return std::nullopt;
        QByteArray datagram(65536, '\0');
        const ssize_t size = ::recv(socket_, datagram.data(), static_cast<std::size_t>(datagram.size()), 0);
        if (size < 0)
            return std::nullopt;
        datagram.truncate(static_cast<qsizetype>(size));
        return datagram;
    }

    /// Sends `datagram` from this socket's port to `port` on the same loopback address.
    bool SendTo(quint16 port, const QByteArray& datagram) const
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        if (address.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
        else
            reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
        return ::sendto(socket_, datagram.constData(), std::size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&address), length) == datagram.size();
    }

private:
    int socket_ = -1;
    quint16 port_ = 0;
};
