/*
 * Converts between the program's address with its port and the socket layer's storage, in both
 * directions. The address bytes are already in network order and are copied as they are, while the
 * port is swapped to and from host order.
 */
#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace net {

socklen_t ToSocketAddress(const Address& address, std::uint16_t port, sockaddr_storage& storage)
{
    // Clears the fields not set below, such as the IPv6 flow information.
    storage = {};
    if (address.family == Family::IPv4) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        std::memcpy(&ipv4.sin_addr, address.bytes.data(), sizeof ipv4.sin_addr);
        // The length of the structure in use, not of the whole storage.
        return sizeof ipv4;
    }
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    std::memcpy(&ipv6.sin6_addr, address.bytes.data(), sizeof ipv6.sin6_addr);
    ipv6.sin6_scope_id = address.scope;
    return sizeof ipv6;
}

void FromSocketAddress(const sockaddr_storage& storage, Address& address, std::uint16_t& port)
{
    // Leftover bytes or an old scope would make equal addresses compare as different.
    address = {};
    if (storage.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(storage);
        std::memcpy(address.bytes.data(), &ipv4.sin_addr, sizeof ipv4.sin_addr);
        port = ntohs(ipv4.sin_port);
        return;
    }
    // Any family but AF_INET is read as IPv6, so callers must pass one of the two.
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(storage);
    port = ntohs(ipv6.sin6_port);
    address.family = Family::IPv6;
    std::memcpy(address.bytes.data(), &ipv6.sin6_addr, sizeof ipv6.sin6_addr);
    address.scope = ipv6.sin6_scope_id;
}

} // namespace net
