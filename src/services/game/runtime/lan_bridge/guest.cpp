// Guest sessions: listen on an ephemeral loopback port for the local game, hold the page's
// chunks until it connects, let its connection through once the forward gate opens (or after
// the gate's wait), and listen again when the connection ends.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <memory>

#include "infra/fill.hpp"
#include "services/game/runtime/lan_bridge/event_loop.hpp"
#include "services/game/runtime/lan_bridge/first_of.hpp"
#include "services/game/runtime/lan_bridge/lan_bridge.hpp"
#include "services/game/runtime/lan_bridge/notices.hpp"
#include "services/game/runtime/lan_bridge/pacing.hpp"
#include "services/game/runtime/lan_bridge/pump.hpp"
#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

using asio::ip::tcp;
using infra::fill;

asio::awaitable<void> next_change(WatchReceiver& watch) { co_await watch.changed(); }

asio::awaitable<void> accept_one(tcp::acceptor& acceptor, std::optional<tcp::socket>& accepted,
                                 asio::error_code& error) {
  auto [ec, socket] =
      co_await acceptor.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
  if (ec == asio::error::operation_aborted) co_return;  // the flag changed first
  if (ec)
    error = ec;
  else
    accepted.emplace(std::move(socket));
}

asio::awaitable<void> gate_opens(WatchReceiver& gate) {
  while (!gate.value() && !gate.sender_gone()) co_await gate.changed();
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds wait) {
  asio::steady_timer timer(co_await asio::this_coro::executor, wait);
  co_await timer.async_wait(asio::use_awaitable);
}

std::string peer_text(const tcp::socket& socket) {
  asio::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return ec.message();
  return fill("{}:{}", peer.address().to_string(), peer.port());
}

// After an accept: the new connection's queue becomes the session's writer, with the held
// chunks queued first. Done under the table lock, so a write that arrives meanwhile queues
// after them. False when the session was stopped or replaced.
bool take_over_writer(const std::string& id, std::uint64_t generation, ChunkSender sender) {
  std::lock_guard guard(bridges().mutex);
  BridgeSession* own = own_entry(bridges(), id, generation);
  if (!own) return false;
  std::deque<std::string> held = std::exchange(own->pending_chunks, {});
  own->pending_bytes = 0;
  own->stream_ended = false;
  if (!held.empty()) {
    diagnostic(id, fill("guest flushing {} buffered chunks after accept", held.size()));
    for (auto& chunk : held) {
      if (!sender.try_send(std::move(chunk))) {
        diagnostic(id, "guest failed to flush buffered chunk");
        break;
      }
    }
  }
  own->writer.emplace(std::move(sender));
  return true;
}

// After a connection ended: what the peer still sends for it is dropped until the next accept,
// and the next connection waits at a closed gate. False when the session was stopped or replaced.
bool release_writer(const std::string& id, std::uint64_t generation) {
  std::lock_guard guard(bridges().mutex);
  BridgeSession* own = own_entry(bridges(), id, generation);
  if (!own) return false;
  own->writer.reset();
  own->stream_ended = true;
  if (own->forward_gate_tx) own->forward_gate_tx->set(false);
  return true;
}

asio::awaitable<void> guest_task(app::EventSink& sink, std::string id, std::uint64_t generation,
                                 tcp::acceptor acceptor, std::uint16_t port, WatchReceiver running,
                                 WatchReceiver gate, std::shared_ptr<PageWindow> page,
                                 std::unique_ptr<TaskGuard>) {
  const std::string address = fill("127.0.0.1:{}", port);
  emit_status(sink, id, "listening", address);
  diagnostic(id, fill("guest listening on 127.0.0.1:{}", port));
  for (;;) {
    if (!is_running(running)) {
      emit_status(sink, id, "stopped");
      break;
    }
    std::optional<tcp::socket> accepted;
    asio::error_code accept_error;
    co_await first_of(accept_one(acceptor, accepted, accept_error), next_change(running));
    if (!is_running(running)) {
      emit_status(sink, id, "stopped");
      break;
    }
    if (accept_error) {
      emit_status(sink, id, "error", accept_error.message());
      break;
    }
    if (!accepted) continue;
    const std::string peer = peer_text(*accepted);
    diagnostic(id, fill("guest accepted from {}", peer));
    // The connection takes the peer's bytes before the page hears of it: what the peer sends
    // once told is this connection's, never dropped as the ended one's.
    ChunkQueue queue = make_chunk_queue(WRITE_QUEUE_CAPACITY, WRITE_QUEUE_BYTES);
    if (!take_over_writer(id, generation, std::move(queue.sender))) break;
    emit_status(sink, id, "connected", peer);

    const std::size_t first =
        co_await first_of(gate_opens(gate), sleep_for(forward_gate_wait()), next_change(running));
    if (!is_running(running)) break;
    if (first == 0) diagnostic(id, "guest forward allowed (tunnel:ready)");
    if (first == 1) diagnostic(id, "guest forward allow timeout — starting anyway");

    co_await run_stream_loop(sink, id, *accepted, running, queue.receiver, *page);
    if (release_writer(id, generation)) {
      emit_status(sink, id, "listening", address);
      diagnostic(id, fill("guest TCP closed; still listening on {}", port));
    }
    // The connection and its queue, with any chunks still in it, end with this iteration.
  }
  {
    std::lock_guard guard(bridges().mutex);
    if (BridgeSession* own = own_entry(bridges(), id, generation)) stop_session(*own);
    diagnostic(id, "guest task exited");
  }
  asio::error_code ignored;
  acceptor.close(ignored);
}

}  // namespace

std::expected<std::uint16_t, std::string> start_guest(app::EventSink& sink,
                                                      std::string_view session_id) {
  const std::string id = normalize_session_id(session_id);
  auto& table = bridges();
  std::unique_lock lock(table.mutex);
  if (auto it = table.sessions.find(id); it != table.sessions.end()) stop_session(it->second);

  // Only the local game may connect: the listener is on the loopback address, never on all
  // interfaces.
  tcp::acceptor acceptor(event_loop());
  asio::error_code ec;
  acceptor.open(tcp::v4(), ec);
  if (!ec) acceptor.bind({asio::ip::address_v4::loopback(), 0}, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("lan bridge bind failed: " + ec.message());
  const tcp::endpoint local = acceptor.local_endpoint(ec);
  if (ec) return std::unexpected("lan bridge addr: " + ec.message());
  const std::uint16_t port = local.port();

  WatchSender running(true);
  WatchSender gate(false);
  WatchReceiver running_rx = running.subscribe();
  WatchReceiver gate_rx = gate.subscribe();
  BridgeSession session;
  session.role = GUEST_ROLE;
  session.port = port;
  session.running_tx.emplace(std::move(running));
  session.forward_gate_tx.emplace(std::move(gate));
  session.page_window = std::make_shared<PageWindow>();
  auto page = session.page_window;
  const std::uint64_t generation = put_session(table, id, std::move(session));
  auto guard = std::make_unique<TaskGuard>();
  lock.unlock();
  asio::co_spawn(event_loop(),
                 guest_task(sink, id, generation, std::move(acceptor), port, std::move(running_rx),
                            std::move(gate_rx), std::move(page), std::move(guard)),
                 asio::detached);
  return port;
}

}  // namespace services::game::runtime::lan_bridge
