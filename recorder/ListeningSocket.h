#pragma once

// The recorder's socket: the one systemd handed over, which outlives the recorder and keeps what arrives
// while it restarts; or, started by hand, one of its own, opened as the window opens its own. Either way
// the kernel stamps each datagram with its arrival time and the socket's count of drops.

#include "net/Address.h"
#include "recorder/RecorderOptions.h"

#include <cstdint>
#include <string>
#include <variant>

namespace recorder {

class ListeningSocket {
public:
    /// systemd's socket when the environment hands one over (LISTEN_FDS), else one bound as `options`
    /// say; or why there is none, in a line.
    static std::variant<ListeningSocket, std::string> Open(const RecorderOptions& options);

    /// Closes a socket of the recorder's own; systemd's stays open in systemd.
    ~ListeningSocket();
    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&&) = delete;
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    int Descriptor() const { return descriptor_; }
    bool FromSystemd() const { return fromSystemd_; }
    /// As bound: the address ("0.0.0.0", "::" for every address) and the port.
    const net::Address& Address() const { return address_; }
    std::uint16_t Port() const { return port_; }
    /// "0.0.0.0:5555", "[::]:5555 (systemd's socket)".
    std::string Describe() const;

private:
    ListeningSocket() = default;

    int descriptor_ = -1;
    bool fromSystemd_ = false;
    net::Address address_;
    std::uint16_t port_ = 0;
};

} // namespace recorder
