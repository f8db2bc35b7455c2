#pragma once

// The addresses an operator names: the local address to listen on or send to and the multicast groups to
// join, IPv4 or IPv6, as text and as the socket layer takes them; and the network interfaces they name.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

enum class Family { IPv4, IPv6 };

struct Address {
    Family family = Family::IPv4;
    /// Network order; IPv4 uses the first four.
    std::array<unsigned char, 16> bytes{};
    /// The interface of an IPv6 link-local address ("fe80::1%eth0"); 0 for none.
    std::uint32_t scope = 0;

    /// 0.0.0.0: every local IPv4 address.
    static Address AnyIPv4();
    static Address AnyIPv6();

    bool IsMulticast() const;
    bool IsAny() const;

    friend bool operator==(const Address&, const Address&) = default;
};

/// An interface by its name ("eth0") or by its number as the kernel counts them ("2"); nothing when the
/// machine has no such interface. A number counts only when an interface has it, as a name does.
std::optional<std::uint32_t> InterfaceIndex(std::string_view scope);

/// "127.0.0.1", "::1", "fe80::1%eth0"; nothing when the text is no address or names no interface.
std::optional<Address> ParseAddress(std::string_view text);
/// The address as ParseAddress reads it.
std::string AddressText(const Address& address);
/// An address with a port: "127.0.0.1:40000", "[::1]:40000".
std::string EndpointText(const Address& address, std::uint16_t port);
/// An IPv4 address mapped into IPv6 ("::ffff:127.0.0.1") as the IPv4 address it is; any other as it is.
Address UnmappedIPv4(const Address& address);

/// A multicast group to join, on one interface or (index 0) the one the system routes it to.
struct Group {
    Address address;
    std::uint32_t interfaceIndex = 0;

    friend bool operator==(const Group&, const Group&) = default;
};

/// "239.1.2.3", "239.1.2.3%eth0", "ff15::1234%lo"; on failure `error` says what is wrong.
std::optional<Group> ParseGroup(std::string_view text, std::string& error);
/// The groups as ParseGroup reads them, the interface by its name.
std::vector<std::string> GroupTexts(const std::vector<Group>& groups);

} // namespace net
