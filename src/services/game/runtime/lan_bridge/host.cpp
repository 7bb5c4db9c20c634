// Host sessions: connect to the game's LAN port on 127.0.0.1, retrying until the game accepts,
// and pump that one connection; when it ends the session waits to be started anew.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <limits>
#include <memory>

#include "infra/fill.hpp"
#include "services/game/runtime/lan_bridge/event_loop.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"
#include "services/game/runtime/lan_bridge/notices.hpp"
#include "services/game/runtime/lan_bridge/pacing.hpp"
#include "services/game/runtime/lan_bridge/pump.hpp"
#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

using asio::ip::tcp;
using infra::fill;

asio::awaitable<void> host_task(app::EventSink& sink, std::string id, std::uint16_t port,
                                std::uint64_t generation, WatchReceiver running,
                                ChunkReceiver queue, std::shared_ptr<PageWindow> page,
                                std::unique_ptr<TaskGuard>) {
  const auto ex = co_await asio::this_coro::executor;
  const std::string target = fill("127.0.0.1:{}", port);
  std::uint32_t attempt = 0;
  bool ended = false;  // the game's connection ended while the session runs
  for (;;) {
    if (!is_running(running)) {
      emit_status(sink, id, "stopped");
      break;
    }
    if (attempt < std::numeric_limits<std::uint32_t>::max()) ++attempt;
    emit_status(sink, id, "connecting", fill("{} attempt={}", target, attempt));
    diagnostic(id, fill("host connect attempt #{} to {}", attempt, target));
    tcp::socket socket(ex);
    auto [ec] = co_await socket.async_connect({asio::ip::address_v4::loopback(), port},
                                              asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) {
      emit_status(sink, id, "retrying",
                  fill("{} attempt={} err={}", target, attempt, ec.message()));
      // A stop does not cut the sleep short; the flag is read when it ends.
      asio::steady_timer sleep(ex, host_retry_sleep(attempt));
      co_await sleep.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
      continue;
    }
    emit_status(sink, id, "connected", fill("attempt={}", attempt));
    diagnostic(id, fill("host connected to {} on attempt {}", target, attempt));
    co_await run_stream_loop(sink, id, socket, running, queue, *page);
    if (is_running(running)) ended = true;
    break;
  }
  std::lock_guard guard(bridges().mutex);
  if (BridgeSession* own = own_entry(bridges(), id, generation)) {
    if (ended) {
      // A new connection to the game would carry on the peer's old stream in the middle: the
      // session stays, dropping what the peer still sends, until it is started anew for the
      // peer's next game connection.
      own->writer.reset();
      own->stream_ended = true;
      diagnostic(id, fill("host stream ended; {} waits for the peer's next connection", target));
    } else {
      stop_session(*own);
    }
  }
  diagnostic(id, "host task exited");
}

}  // namespace

std::expected<void, std::string> start_host(app::EventSink& sink, std::string_view session_id,
                                            std::uint16_t lan_port) {
  if (lan_port == 0) return std::unexpected("invalid lan port");
  const std::string id = normalize_session_id(session_id);
  auto& table = bridges();
  std::unique_lock lock(table.mutex);
  if (auto it = table.sessions.find(id); it != table.sessions.end()) stop_session(it->second);
  ChunkQueue queue = make_chunk_queue(WRITE_QUEUE_CAPACITY, WRITE_QUEUE_BYTES);
  WatchSender running(true);
  WatchReceiver running_rx = running.subscribe();
  BridgeSession session;
  session.role = HOST_ROLE;
  session.writer.emplace(std::move(queue.sender));
  session.running_tx.emplace(std::move(running));
  session.page_window = std::make_shared<PageWindow>();
  auto page = session.page_window;
  const std::uint64_t generation = put_session(table, id, std::move(session));
  auto guard = std::make_unique<TaskGuard>();
  lock.unlock();
  asio::co_spawn(event_loop(),
                 host_task(sink, id, lan_port, generation, std::move(running_rx),
                           std::move(queue.receiver), std::move(page), std::move(guard)),
                 asio::detached);
  return {};
}

}  // namespace services::game::runtime::lan_bridge
