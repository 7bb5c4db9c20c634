// The commands that act on existing sessions: writes, stops, the guest's port and its gate.
#include "infra/base64.hpp"
#include "infra/fill.hpp"
#include "services/game/runtime/lan_bridge/event_loop.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"
#include "services/game/runtime/lan_bridge/notices.hpp"
#include "services/game/runtime/lan_bridge/outlets.hpp"
#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

using infra::fill;

std::string not_running(const std::string& id) { return "lan bridge is not running (" + id + ")"; }

template <class T>
std::string optional_text(const std::optional<T>& value) {
  if (!value) return "none";
  // Numbers and text need different conversions, and only the branch that fits T is compiled.
  if constexpr (std::is_integral_v<T>)
    return std::to_string(*value);
  else
    return std::string(*value);
}

}  // namespace

// Decodes first, so a malformed payload is reported before the session is looked up.
std::expected<void, std::string> write(std::string_view session_id, std::string_view data_b64) {
  auto data = infra::base64::decode(data_b64);
  if (!data) return std::unexpected("invalid bridge payload: " + data.error());
  return write_bytes(session_id, std::move(*data));
}

// What happens depends on the session's state: with a writer the bytes are queued, after the
// stream has ended they are dropped with success, a guest without a writer holds them for later,
// and otherwise the session counts as not running.
std::expected<void, std::string> write_bytes(std::string_view session_id, std::string bytes) {
  const std::string id = normalize_session_id(session_id);
  // Nothing to write succeeds even when the session is unknown.
  if (bytes.empty()) return {};
  std::optional<ChunkSender> writer;
  {
    std::lock_guard guard(bridges().mutex);
    const auto it = bridges().sessions.find(id);
    if (it == bridges().sessions.end()) return std::unexpected(not_running(id));
    BridgeSession& session = it->second;
    if (session.writer) {
      // A copy taken under the lock keeps the queue usable after the lock is released, even if the
      // session is erased meanwhile. It counts as a sender until this call returns, so the
      // receiver does not see the queue closed before then.
      writer.emplace(*session.writer);
    } else if (session.stream_ended) {
      return {};
    } else if (session.role == GUEST_ROLE) {
      hold_pending_chunk(session, id, std::move(bytes));
      return {};
    } else {
      return std::unexpected(not_running(id));
    }
  }
  // Waits for room without the table lock, so the session's task can go on meanwhile.
  if (!writer->send(std::move(bytes))) return std::unexpected("lan bridge is not accepting data");
  return {};
}

// A session whose role is not set yet is treated as not running. The end travels as a special
// chunk through the same queue as the data, so this call can also block while the queue is full.
std::expected<void, std::string> end_stream(std::string_view session_id) {
  const std::string id = normalize_session_id(session_id);
  std::optional<ChunkSender> writer;
  {
    std::lock_guard guard(bridges().mutex);
    const auto it = bridges().sessions.find(id);
    if (it == bridges().sessions.end() || !it->second.role) return std::unexpected(not_running(id));
    // Without a local connection there is nothing to end.
    if (!it->second.writer) return {};
    // Copied for the same reason as in write_bytes: the send below may wait and must not hold the
    // table lock.
    writer.emplace(*it->second.writer);
  }
  diagnostic(id, "the peer ended the stream");
  // Behind the chunks already queued, so the game gets what the peer sent before it ended.
  if (!writer->send(std::string(END_OF_STREAM)))
    return std::unexpected("lan bridge is not accepting data");
  return {};
}

// An unknown session or one without a window is ignored, since an acknowledgement may arrive after
// a stop.
void acknowledge(std::string_view session_id, std::uint64_t bytes) {
  const std::string id = normalize_session_id(session_id);
  std::shared_ptr<PageWindow> page;
  {
    std::lock_guard guard(bridges().mutex);
    const auto it = bridges().sessions.find(id);
    // The shared pointer keeps the window alive once the lock is released, so taken() runs outside
    // it even if the session is erased.
    if (it != bridges().sessions.end()) page = it->second.page_window;
  }
  if (page) page->taken(bytes);
}

// With an id only that session ends, and an unknown id is no error; without one all of them end.
// The table lock is held throughout, so no other command here sees a session stopped but still
// listed.
void stop(std::optional<std::string_view> session_id) {
  auto& table = bridges();
  std::lock_guard guard(table.mutex);
  if (session_id) {
    const std::string id = normalize_session_id(*session_id);
    const auto it = table.sessions.find(id);
    if (it == table.sessions.end()) return;
    diagnostic(id, fill("stop requested (role={}, port={})", optional_text(it->second.role),
                        optional_text(it->second.port)));
    // Stopped before it is erased, because the erase destroys the session object and `it` with it.
    stop_session(it->second);
    table.sessions.erase(it);
    return;
  }
  diagnostic_line(fill("[LanBridge] stop all requested ({} sessions)", table.sessions.size()));
  // The table is emptied only after the loop, since erasing during it would invalidate the
  // iteration.
  for (auto& [id, session] : table.sessions) stop_session(session);
  table.sessions.clear();
}

// None means either an unknown session or one with no port yet. A missing id is normalized like an
// empty one.
std::optional<std::uint16_t> guest_port(std::optional<std::string_view> session_id) {
  const std::string id = normalize_session_id(session_id.value_or(""));
  std::lock_guard guard(bridges().mutex);
  const auto it = bridges().sessions.find(id);
  if (it == bridges().sessions.end()) return std::nullopt;
  return it->second.port;
}

// Opens the guest's forward gate. An unknown session, one of another role and one without a gate
// each get their own message, and none of them changes anything.
std::expected<void, std::string> guest_allow_forward(std::string_view session_id) {
  const std::string id = normalize_session_id(session_id);
  std::lock_guard guard(bridges().mutex);
  const auto it = bridges().sessions.find(id);
  if (it == bridges().sessions.end()) return std::unexpected(not_running(id));
  BridgeSession& session = it->second;
  if (session.role != GUEST_ROLE)
    return std::unexpected("lan bridge is not a guest session (" + id + ")");
  if (!session.forward_gate_tx)
    return std::unexpected("lan bridge forward gate missing (" + id + ")");
  session.forward_gate_tx->set(true);
  diagnostic(id, "guest_allow_forward");
  return {};
}

// Counts blocked sends over all sessions, not for one of them.
std::size_t waiting_writes() { return sends_waiting_for_room(); }

// The order matters: sessions are stopped first, then their tasks are waited for, and only then
// are the outlets, pacing and observer reset, so no task still running meets them half cleared.
void reset_for_tests() {
  stop(std::nullopt);
  wait_until_no_task_runs();
  clear_outlets();
  set_pacing({});
  set_diagnostic_observer({});
}

}  // namespace services::game::runtime::lan_bridge
