#pragma once

// One UDP socket that sends datagrams to one IPv4 address and port.

#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <string_view>

namespace feed {

class UdpSender {
public:
    enum class Outcome {
        Sent,
        Dropped, ///< the system kept running out of buffer space; later datagrams may get through
        Failed,  ///< a failure that will not go away by itself: stop sending
    };

    /// Resolves `host` and opens the socket; nothing and a message in `error` on failure.
    static std::unique_ptr<UdpSender> Open(const std::string& host, std::uint16_t port, bool broadcast,
                                           std::string& error);
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    /// Sends one datagram, retrying briefly while the system is short of buffer space. `error` says why
    /// when the outcome is not Sent.
    Outcome Send(std::string_view datagram, std::string& error);

    /// The address and port as "a.b.c.d:port".
    std::string Destination() const;

private:
    UdpSender(int socket, const sockaddr_in& address) : socket_(socket), address_(address) {}

    int socket_;
    sockaddr_in address_;
};

} // namespace feed
