#pragma once

// One UDP socket that sends datagrams to one IPv4 or IPv6 address and port.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace sender {

class UdpSender {
public:
    enum class Outcome {
        Sent,
        Dropped, ///< the system kept running out of buffer space; later datagrams may get through
        Failed,  ///< a failure that will not go away by itself: stop sending
    };

    /// Resolves `host` and opens a socket of its family; nothing and a message in `error` on failure.
    /// `host` may be in brackets ("[::1]") and an IPv6 address may name its interface after "%"; for a
    /// multicast group that interface is the one sent on. A host name with both kinds of address goes
    /// to its IPv4 one.
    static std::unique_ptr<UdpSender> Open(const std::string& host, std::uint16_t port, bool broadcast,
                                           std::string& error);
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    /// Sends one datagram, retrying briefly while the system is short of buffer space. `error` says why
    /// when the outcome is not Sent.
    Outcome Send(std::string_view datagram, std::string& error);

    /// The address and port: "a.b.c.d:port", or "[v6 address%interface]:port".
    std::string Destination() const;

private:
    UdpSender(int socket, const sockaddr_storage& address, socklen_t addressSize)
        : socket_(socket), address_(address), addressSize_(addressSize)
    {
    }

    int socket_;
    sockaddr_storage address_;
    socklen_t addressSize_;
};

} // namespace sender
