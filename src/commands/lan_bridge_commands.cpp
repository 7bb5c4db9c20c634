/*
 * Exposes the LAN bridge to the page as commands keyed by a session id that the page supplies. A
 * host is started with the port to use, a guest start answers with a port, and data,
 * acknowledgements and the end of a stream then follow under the same id. The sessions themselves
 * live in the bridge service; nothing is kept here between calls.
 */
#include "commands/lan_bridge_commands.hpp"

#include <cstdint>
#include <optional>

#include "infra/try.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"
#include "services/game/runtime/lan_bridge/local_ip.hpp"

namespace commands {
namespace {

namespace lan_bridge = services::game::runtime::lan_bridge;

// For bridge calls that have no value to give: success becomes a JSON null, failure keeps its
// message.
Result null_or(const std::expected<void, std::string>& done) {
  TRY(done);
  return nullptr;
}

Result lan_bridge_start_host(const Args& args, const Context& context) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  // Read as a 16-bit number, so the bridge is given a port between 0 and 65535.
  auto lan_port = TRY(args.required<std::uint16_t>("lanPort"));
  return null_or(lan_bridge::start_host(context.app, session_id, lan_port));
}

Result lan_bridge_start_guest(const Args& args, const Context& context) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  // The port comes from the bridge, not from the page, and is the answer to this call.
  // lan_bridge_guest_port can ask for it again later.
  auto port = TRY(lan_bridge::start_guest(context.app, session_id));
  return json::Document(port);
}

Result lan_bridge_write(const Args& args, const Context&) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  // Passed on as the text the page sent; no decoding is done at this level.
  auto data = TRY(args.required<std::string>("dataB64"));
  return null_or(lan_bridge::write(session_id, data));
}

Result lan_bridge_end_stream(const Args& args, const Context&) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  return null_or(lan_bridge::end_stream(session_id));
}

Result lan_bridge_ack(const Args& args, const Context&) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  auto bytes = TRY(args.required<std::uint64_t>("bytes"));
  // Yields no result to check, so the page gets null whenever its arguments could be read.
  lan_bridge::acknowledge(session_id, bytes);
  return nullptr;
}

Result lan_bridge_stop(const Args& args, const Context&) {
  // The id may be left out, and the bridge then receives an empty optional instead of one
  // session's id. The same holds for lan_bridge_guest_port.
  auto session_id = TRY(args.optional<std::string>("sessionId"));
  lan_bridge::stop(session_id);
  return nullptr;
}

Result lan_bridge_guest_port(const Args& args, const Context&) {
  auto session_id = TRY(args.optional<std::string>("sessionId"));
  const auto port = lan_bridge::guest_port(session_id);
  // No port is an ordinary answer, given as null, and not an error.
  if (!port) return nullptr;
  return json::Document(*port);
}

Result lan_bridge_guest_allow_forward(const Args& args, const Context&) {
  auto session_id = TRY(args.required<std::string>("sessionId"));
  return null_or(lan_bridge::guest_allow_forward(session_id));
}

Result get_local_lan_ip(const Args&, const Context&) {
  // Three outcomes: a failed lookup is an error, a lookup that finds no address answers null, and
  // otherwise the address is returned.
  auto address = TRY(lan_bridge::local_lan_ip(lan_bridge::route_probe_address()));
  if (!address) return nullptr;
  return json::Document(*address);
}

}  // namespace

void register_lan_bridge_commands(CommandTable& table) {
  table.add("lan_bridge_start_host", Kind::async, lan_bridge_start_host);
  table.add("lan_bridge_start_guest", Kind::async, lan_bridge_start_guest);
  table.add("lan_bridge_write", Kind::async, lan_bridge_write);
  table.add("lan_bridge_end_stream", Kind::async, lan_bridge_end_stream);
  // Only a counter changes: it runs where the page's call arrives, behind no other work.
  table.add("lan_bridge_ack", Kind::sync, lan_bridge_ack);
  table.add("lan_bridge_stop", Kind::async, lan_bridge_stop);
  table.add("lan_bridge_guest_port", Kind::async, lan_bridge_guest_port);
  table.add("lan_bridge_guest_allow_forward", Kind::async, lan_bridge_guest_allow_forward);
  table.add("get_local_lan_ip", Kind::async, get_local_lan_ip);
}

}  // namespace commands
