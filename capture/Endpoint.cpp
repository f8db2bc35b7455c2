#include "capture/Endpoint.h"

#include <charconv>

namespace capture {

namespace {

std::optional<net::Address> ParseHost(std::string_view host, net::Family family)
{
    std::optional<net::Address> address = net::ParseAddress(host);
    // A recording made on another machine may name an interface this one lacks.
    if (!address && family == net::Family::IPv6)
        address = net::ParseAddress(host.substr(0, host.find('%')));
    if (!address || address->family != family)
        return std::nullopt;
    return address;
}

} // namespace

std::optional<Endpoint> ParseEndpoint(std::string_view text)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);

    net::Family family = net::Family::IPv4;
    if (host.starts_with('[')) {
        if (!host.ends_with(']'))
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
        family = net::Family::IPv6;
    }
    unsigned port = 0;
    const char* end = portText.data() + portText.size();
    const auto [stop, status] = std::from_chars(portText.data(), end, port);
    if (portText.empty() || status != std::errc() || stop != end || port > 65535)
        return std::nullopt;

    const std::optional<net::Address> address = ParseHost(host, family);
    if (!address)
        return std::nullopt;
    return Endpoint{*address, static_cast<std::uint16_t>(port)};
}

} // namespace capture
