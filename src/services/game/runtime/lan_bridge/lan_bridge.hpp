#pragma once
// The LAN bridge: relays one local game connection per session between a loopback TCP socket
// and the page, which carries the bytes to the other player. A host session connects to the
// game's LAN port; a guest session listens on an ephemeral loopback port for the local game.
// Each session runs as a task on the bridge's event loop and reports through "lan-bridge-status"
// and "lan-bridge-data".
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::game::runtime::lan_bridge {

// Fails with "invalid lan port" for port 0; otherwise the session starts connecting.
std::expected<void, std::string> start_host(app::EventSink& sink, std::string_view session_id,
                                            std::uint16_t lan_port);

// The port of the new listener on 127.0.0.1.
std::expected<std::uint16_t, std::string> start_guest(app::EventSink& sink,
                                                      std::string_view session_id);

// Queues the Base64 bytes for the session's local connection, waiting while its queue is full;
// a guest without local connection holds them until one is accepted.
std::expected<void, std::string> write(std::string_view session_id, std::string_view data_b64);

// Queues raw bytes for the session's local connection, as `write` does Base64 text.
std::expected<void, std::string> write_bytes(std::string_view session_id, std::string bytes);

// The peer's game connection ended: the session's local connection ends once the chunks queued
// before it are written (the game sees its peer go), and a host does not connect again until
// it is started anew. Nothing happens to a session without a local connection.
std::expected<void, std::string> end_stream(std::string_view session_id);

// A carrier of a session's data in place of the page: it takes what the session reads from its
// game (on the bridge's loop thread) and answers false when it cannot, which ends the session
// with an error status. It tells what it has passed on through `acknowledge`, as the page does.
using Outlet = std::function<bool(std::string_view bytes)>;

// Sets the carrier of the session under `session_id`, running now or started later, from its
// next read on; the token it returns takes it away again.
std::uint64_t set_outlet(std::string_view session_id, Outlet outlet);

// Takes away the carrier that `token` set, unless another was set since; the session's data
// goes to the page again.
void clear_outlet(std::string_view session_id, std::uint64_t token);

// The page passed on `bytes` of the session's data events: its local socket may be read again
// while fewer than the page's window are out. Nothing happens for a session that is gone.
void acknowledge(std::string_view session_id, std::uint64_t bytes);

// Stops one session, or every session when no id is given.
void stop(std::optional<std::string_view> session_id);

// A guest session's listener port; none for other entries or a missing id.
std::optional<std::uint16_t> guest_port(std::optional<std::string_view> session_id);

// Lets a guest's local connection through without waiting for the gate's time-out.
std::expected<void, std::string> guest_allow_forward(std::string_view session_id);

// The waits of the tasks. Tests shorten them; the defaults are the product's.
struct Pacing {
  std::chrono::milliseconds forward_gate_wait{20'000};
  // Given the delay a host wants after a failed connect, the one it sleeps; none sleeps as asked.
  std::function<std::chrono::milliseconds(std::chrono::milliseconds)> retry_sleep = {};
};
void set_pacing(Pacing pacing);

// The delay a host waits after its `attempt`-th failed connect.
std::chrono::milliseconds retry_delay(std::uint32_t attempt);

// Writes that wait for room in a full queue right now (tests).
std::size_t waiting_writes();
// Sessions whose reading waits for the page to acknowledge their data right now (tests).
std::size_t reads_waiting_for_page();

// Tests: sees each diagnostic line (without its newline) before it is printed, on the thread
// that prints it, which may hold the session table's lock. An empty function stops it.
void set_diagnostic_observer(std::function<void(std::string_view line)> observer);

// Tests: stops every session, waits until their tasks have ended, empties the table, takes
// every carrier away and restores the default pacing and plain diagnostics.
void reset_for_tests();

}  // namespace services::game::runtime::lan_bridge
