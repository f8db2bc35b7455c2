#pragma once

// Writes received datagrams as a pcapng capture, block by block as they come: the section header first,
// an interface for each address and port listened on, then one Enhanced Packet Block per datagram with
// the IP and UDP headers built around it. Nothing is kept per packet, so memory stays flat however long
// the capture grows. Little-endian, times in microseconds, each packet in an Ethernet frame without
// hardware addresses, as Linux captures loopback.

#include "capture/Endpoint.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

class PcapngWriter {
public:
    /// Writes the section header to `out` at once. A failed write shows in `out`'s state, which the
    /// writer leaves to the caller.
    explicit PcapngWriter(std::ostream& out);
    PcapngWriter(const PcapngWriter&) = delete;
    PcapngWriter& operator=(const PcapngWriter&) = delete;

    /// What an interface is called, when not after the address and port listened on.
    struct InterfaceNames {
        std::string name;
        std::string description;
    };

    /// Adds an interface for the datagrams received on `listened`, named after it unless `names` says
    /// otherwise; returns the number that AddPacket takes (0, 1, ... in the order added). Interfaces may
    /// come between packets.
    int AddInterface(const Endpoint& listened, const InterfaceNames& names = {});

    enum class Result {
        Written,
        TooLarge,        ///< longer than one UDP datagram of the packet's family can carry
        BeforeEpoch,     ///< pcapng counts time from 1970 and cannot go before
        NoSuchInterface, ///< not a number AddInterface gave
    };

    /// One datagram from `source`, received at `utcMicros` (microseconds since 1970 in UTC) on
    /// `interface`. Each of `comments` (UTF-8; other bytes become U+FFFD, and one is cut at 65535 bytes)
    /// goes on the packet as an opt_comment; `systemDrops`, what the system dropped since the datagram
    /// before, as epb_dropcount. Nothing is written unless the result is Written.
    Result AddPacket(int interface, std::int64_t utcMicros, const Endpoint& source, std::string_view payload,
                     std::span<const std::string> comments = {},
                     std::optional<std::uint64_t> systemDrops = std::nullopt);

private:
    void BeginBlock(std::uint32_t type);
    void PutOption(std::uint16_t code, std::string_view value);
    void EndBlock();

    std::ostream& out_;
    /// The block being built, reused from block to block.
    std::string block_;
    bool blockHasOptions_ = false;
    std::vector<Endpoint> interfaces_;
    std::uint16_t nextIdentification_ = 0;
};

} // namespace capture
