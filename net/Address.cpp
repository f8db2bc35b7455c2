#include "net/Address.h"

#include "feed/Quoted.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace net {

std::optional<std::uint32_t> InterfaceIndex(std::string_view scope)
{
    // The C interface would stop at a NUL and find a shorter name.
    if (scope.empty() || scope.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string name(scope);
    // Names are tried before numbers, so an interface actually called "2" wins over the one with
    // index 2.
    if (const unsigned index = ::if_nametoindex(name.c_str()); index != 0)
        return index;
    // Digits alone, no sign or blank; and a number names an interface only while the machine has one
    // with it, or a slip of the keys would send to, or listen on, an interface that is not there.
    std::uint32_t index = 0;
    const char* end = name.data() + name.size();
    const auto [stop, status] = std::from_chars(name.data(), end, index);
    // Refuses a number too large for 32 bits, and one with anything behind it, such as "2x".
    if (status != std::errc() || stop != end)
        return std::nullopt;
    char found[IF_NAMESIZE] = {};
    // 0 is excluded because Address and Group use it for "no interface chosen".
    if (index == 0 || ::if_indextoname(index, found) == nullptr)
        return std::nullopt;
    return index;
}

Address Address::AnyIPv4()
{
    return {};
}

Address Address::AnyIPv6()
{
    Address any;
    any.family = Family::IPv6;
    return any;
}

bool Address::IsMulticast() const
{
    // The IPv4 test keeps the top four bits, 1110, which covers first bytes 224 to 239.
    return family == Family::IPv4 ? (bytes[0] & 0xF0) == 0xE0 : bytes[0] == 0xFF;
}

bool Address::IsAny() const
{
    // Checking all 16 bytes suits IPv4 as well, as its unused twelve stay zero. The scope is not
    // considered.
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

std::optional<Address> ParseAddress(std::string_view text)
{
    const std::size_t percent = text.find('%');
    const std::string host(text.substr(0, percent));
    Address address;
    if (::inet_pton(AF_INET, host.c_str(), address.bytes.data()) == 1) {
        // IPv4 has no scope; "%eth0" belongs to a group, not an address.
        if (percent != std::string_view::npos)
            return std::nullopt;
        return address;
    }
    if (::inet_pton(AF_INET6, host.c_str(), address.bytes.data()) != 1)
        return std::nullopt;
    address.family = Family::IPv6;
    if (percent != std::string_view::npos) {
        // A trailing "%" passes an empty scope, which the lookup refuses, so "fe80::1%" is no
        // address.
        const std::optional<std::uint32_t> scope = InterfaceIndex(text.substr(percent + 1));
        if (!scope)
            return std::nullopt;
        address.scope = *scope;
    }
    return address;
}

std::string AddressText(const Address& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const int family = address.family == Family::IPv4 ? AF_INET : AF_INET6;
    if (::inet_ntop(family, address.bytes.data(), text, sizeof text) == nullptr)
        return {};
    std::string result = text;
    if (address.scope != 0) {
        char name[IF_NAMESIZE] = {};
        result += '%';
        // An index that no longer has a name is printed as a number.
        result += ::if_indextoname(address.scope, name) ? std::string(name) : std::to_string(address.scope);
    }
    return result;
}

std::string EndpointText(const Address& address, std::uint16_t port)
{
    const std::string host = AddressText(address);
    if (address.family == Family::IPv4)
        return host + ':' + std::to_string(port);
    // Brackets keep the port's colon apart from those of the IPv6 address.
    return '[' + host + "]:" + std::to_string(port);
}

Address UnmappedIPv4(const Address& address)
{
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // All twelve leading bytes must match. The last four are then the IPv4 address, and a scope is
    // dropped with the rest.
    if (address.family != Family::IPv6 ||
        !std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), address.bytes.begin()))
        return address;
    Address ipv4;
    std::copy_n(address.bytes.begin() + 12, 4, ipv4.bytes.begin());
    return ipv4;
}

std::optional<Group> ParseGroup(std::string_view text, std::string& error)
{
    const std::size_t percent = text.find('%');
    const std::string_view host = text.substr(0, percent);
    std::optional<Address> address = ParseAddress(host);
    if (!address) {
        error = feed::Quoted(host) + " is no IPv4 or IPv6 address";
        return std::nullopt;
    }
    if (!address->IsMulticast()) {
        error = feed::Quoted(host) + " is no multicast address";
        return std::nullopt;
    }
    Group group{*address, 0};
    if (percent != std::string_view::npos) {
        const std::string name(text.substr(percent + 1));
        const std::optional<std::uint32_t> index = InterfaceIndex(name);
        if (!index) {
            error = "there is no network interface " + feed::Quoted(name);
            return std::nullopt;
        }
        group.interfaceIndex = *index;
    }
    return group;
}

std::vector<std::string> GroupTexts(const std::vector<Group>& groups)
{
    std::vector<std::string> texts;
    for (const Group& group : groups) {
        Address address = group.address;
        // An interface is written as a scope is.
        address.scope = group.interfaceIndex;
        texts.push_back(AddressText(address));
    }
    return texts;
}

} // namespace net
