#pragma once
// The process-wide table of bridge sessions, keyed by normalised session id. Commands and
// tasks hold its lock only for their lookups and updates, never across a wait.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/runtime/lan_bridge/chunk_queue.hpp"
#include "services/game/runtime/lan_bridge/page_window.hpp"
#include "services/game/runtime/lan_bridge/watch.hpp"

namespace services::game::runtime::lan_bridge {

inline constexpr std::string_view HOST_ROLE = "host";
inline constexpr std::string_view GUEST_ROLE = "guest";
// Chunks a session's write queue takes before a write waits for room, and the bytes: as many as
// 1024 reads of the pump, so that the page's larger writes hold no more memory than its reads.
inline constexpr std::size_t WRITE_QUEUE_CAPACITY = 1024;
inline constexpr std::uint64_t WRITE_QUEUE_BYTES = 16 * 1024 * 1024;
// What the write queue carries for "the peer ended the stream": writes never queue an empty
// chunk, so it cannot be taken for data.
inline constexpr std::string_view END_OF_STREAM = "";

struct BridgeSession {
  std::optional<std::string_view> role;  // none in an emptied entry
  std::optional<std::uint16_t> port;     // a guest's listener
  std::optional<ChunkSender> writer;
  std::optional<WatchSender> running_tx;
  std::optional<WatchSender> forward_gate_tx;
  // What the page has yet to pass on of the session's data events; shared with its task.
  std::shared_ptr<PageWindow> page_window;
  std::deque<std::string> pending_chunks;  // a guest's chunks while it has no local connection
  std::uint64_t pending_bytes = 0;
  // The local connection ended and the next has not come: what the peer still sends belongs to
  // the ended one and is dropped, never handed to a later connection.
  bool stream_ended = false;
  // Which start made the entry (0 once emptied), so that a task of a replaced session never
  // touches its successor's entry.
  std::uint64_t generation = 0;
};

struct SessionTable {
  std::mutex mutex;
  std::map<std::string, BridgeSession, std::less<>> sessions;
  std::uint64_t last_generation = 0;
};

SessionTable& bridges();

// Trimmed of Unicode white space; "default" when that leaves nothing.
std::string normalize_session_id(std::string_view id);

// Empties one entry: its task sees the running flag false, a guest waiting at its gate wakes,
// and the write queue closes once no write holds its sender. The entry stays in the table.
void stop_session(BridgeSession& session);

// Puts a new session under `id`, replacing any entry there, and returns the generation it
// gets; lock held.
std::uint64_t put_session(SessionTable& table, std::string_view id, BridgeSession session);

// The entry under `id` while it is still the one that start `generation` made; lock held.
BridgeSession* own_entry(SessionTable& table, std::string_view id, std::uint64_t generation);

// Holds a chunk for a guest without local connection, dropping the oldest held chunks beyond
// 512 chunks or 4 MiB (a single larger chunk is held alone); lock held.
void hold_pending_chunk(BridgeSession& session, const std::string& id, std::string chunk);

}  // namespace services::game::runtime::lan_bridge
