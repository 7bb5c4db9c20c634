#pragma once
// The machine's address on its LAN, as the other players would reach a world opened to LAN.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace services::game::runtime::lan_bridge {

// The public IPv4 address whose route names the LAN interface: a well-known public DNS
// resolver, replaced by QUARNEL_LAN_ROUTE_PROBE_IP when that is set. Nothing is sent to it.
std::string route_probe_address();

// The local address a UDP socket gets when connected to port 80 of `probe_address`; none for
// an unspecified or loopback address.
std::expected<std::optional<std::string>, std::string> local_lan_ip(std::string_view probe_address);

}  // namespace services::game::runtime::lan_bridge
