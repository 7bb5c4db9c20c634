/*
 * Finds the machine's LAN address by letting the system choose a route: a UDP socket bound to any
 * address is connected to the probe address, and the local address it then has is the answer.
 * Failures of the socket calls come back as error text, while an address of no use to other
 * machines comes back as an empty optional.
 */
#include "services/game/runtime/lan_bridge/local_ip.hpp"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "env/overlay.hpp"
#include "infra/text.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

constexpr std::string_view ROUTE_PROBE_VARIABLE = "QUARNEL_LAN_ROUTE_PROBE_IP";
constexpr std::string_view DEFAULT_ROUTE_PROBE = "8.8.8.8";

std::optional<std::string> lan_text(const asio::ip::address& address) {
  if (address.is_v4()) {
    const auto v4 = address.to_v4();
    if (v4.is_unspecified() || v4.to_bytes()[0] == 127) return std::nullopt;
    return v4.to_string();
  }
  const auto v6 = address.to_v6();
  if (v6.is_unspecified() || v6.is_loopback()) return std::nullopt;
  return v6.to_string();
}

}  // namespace

std::string route_probe_address() {
  if (auto value = env::get(ROUTE_PROBE_VARIABLE)) {
    const std::string_view trimmed = infra::text::trim(*value);
    // A value that trims to nothing counts as unset and falls through to the default.
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::string(DEFAULT_ROUTE_PROBE);
}

std::expected<std::optional<std::string>, std::string> local_lan_ip(
    std::string_view probe_address) {
  asio::io_context io;
  asio::ip::udp::socket socket(io);
  asio::error_code ec;
  socket.open(asio::ip::udp::v4(), ec);
  if (!ec) socket.bind({asio::ip::address_v4::any(), 0}, ec);
  if (ec) return std::unexpected("local ip bind failed: " + ec.message());
  // Connecting a UDP socket only picks the route; no datagram leaves.
  const auto probe = asio::ip::make_address(std::string(probe_address), ec);
  // Text that does not parse as an address skips the connect and is reported as a route failure
  // too.
  if (!ec) socket.connect({probe, 80}, ec);
  if (ec) return std::unexpected("local ip route failed: " + ec.message());
  const auto local = socket.local_endpoint(ec);
  if (ec) return std::unexpected("local ip addr failed: " + ec.message());
  return lan_text(local.address());
}

}  // namespace services::game::runtime::lan_bridge
