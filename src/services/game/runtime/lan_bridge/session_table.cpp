/*
 * Keeps the bridge sessions in one table and guards each entry with a generation number.
 * put_session stamps a new entry, its task later finds it again through own_entry, and
 * stop_session empties it and wakes whatever waits on its senders. Chunks that arrive before a
 * guest has a local connection collect in the entry under a count and a byte limit. The functions
 * that take a table or a session do not lock; the caller holds the table's mutex.
 */
#include "services/game/runtime/lan_bridge/session_table.hpp"

#include <limits>

#include "infra/text.hpp"
#include "services/game/runtime/lan_bridge/notices.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

constexpr std::size_t MAX_PENDING_CHUNKS = 512;
constexpr std::uint64_t MAX_PENDING_BYTES = 4 * 1024 * 1024;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Compares against the room left below the maximum, because a + b itself would wrap round to a
  // small number.
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

SessionTable& bridges() {
  static SessionTable table;
  return table;
}

std::string normalize_session_id(std::string_view id) {
  const std::string_view trimmed = infra::text::trim(id);
  return trimmed.empty() ? std::string("default") : std::string(trimmed);
}

void stop_session(BridgeSession& session) {
  // exchange empties the field first; the sender taken out dies at the end of the statement, so
  // receivers see the flag false and then the sender gone.
  if (auto running = std::exchange(session.running_tx, std::nullopt)) running->set(false);
  if (auto gate = std::exchange(session.forward_gate_tx, std::nullopt)) gate->set(true);
  session.writer.reset();
  session.page_window.reset();
  session.pending_chunks.clear();
  session.pending_bytes = 0;
  session.stream_ended = false;
  session.role.reset();
  session.port.reset();
  // put_session counts from 1, so 0 matches no generation it has handed out and own_entry turns
  // the old task away.
  session.generation = 0;
}

std::uint64_t put_session(SessionTable& table, std::string_view id, BridgeSession session) {
  session.generation = ++table.last_generation;
  const std::uint64_t generation = session.generation;
  // Assigning over an existing entry releases its senders, so tasks of the replaced session stop
  // running even without a stop_session call.
  table.sessions.insert_or_assign(std::string(id), std::move(session));
  return generation;
}

BridgeSession* own_entry(SessionTable& table, std::string_view id, std::uint64_t generation) {
  const auto it = table.sessions.find(id);
  if (it == table.sessions.end() || it->second.generation != generation) return nullptr;
  return &it->second;
}

void hold_pending_chunk(BridgeSession& session, const std::string& id, std::string chunk) {
  const std::uint64_t size = chunk.size();
  // Room is made before the push, so 512 held chunks become 511 first. With 3 MiB held, a 2 MiB
  // chunk drops old ones until both fit in 4 MiB; the empty test lets an oversized chunk in once
  // nothing is left to drop.
  while (session.pending_chunks.size() >= MAX_PENDING_CHUNKS ||
         (!session.pending_chunks.empty() &&
          saturating_add(session.pending_bytes, size) > MAX_PENDING_BYTES)) {
    session.pending_bytes =
        saturating_sub(session.pending_bytes, session.pending_chunks.front().size());
    session.pending_chunks.pop_front();
  }
  session.pending_bytes = saturating_add(session.pending_bytes, size);
  session.pending_chunks.push_back(std::move(chunk));
  if (session.pending_chunks.size() == 1)
    diagnostic(id, "guest buffering peer data until local TCP accept");
}

}  // namespace services::game::runtime::lan_bridge
