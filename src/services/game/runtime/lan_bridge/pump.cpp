/*
 * Carries one local connection with three coroutines that share its socket: one watches the
 * running flag, one reads the socket towards the page, one writes queued chunks to the socket.
 * run_stream_loop starts them together, and the first to return ends the others and leads to the
 * socket's close. A branch reports its reason as a status event before it returns, except when its
 * operation was aborted or the queue has no sender left.
 */
#include "services/game/runtime/lan_bridge/pump.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/write.hpp>
#include <vector>

#include "services/game/runtime/lan_bridge/first_of.hpp"
#include "services/game/runtime/lan_bridge/notices.hpp"
#include "services/game/runtime/lan_bridge/outlets.hpp"
#include "services/game/runtime/lan_bridge/session_table.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

// Completions come back as a tuple with the error code instead of throwing, so each loop can tell
// an abort from an end of stream and from a real failure.
constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);

asio::awaitable<void> watch_running(app::EventSink& sink, const std::string& id,
                                    WatchReceiver& running) {
  // The flag is tested before the first wait, so a session stopped before the pump started is
  // reported at once. A change that leaves the session running only sends the loop round again.
  for (;;) {
    if (!is_running(running)) {
      emit_status(sink, id, "stopped");
      co_return;
    }
    co_await running.changed();
  }
}

asio::awaitable<void> socket_to_page(app::EventSink& sink, const std::string& id,
                                     asio::ip::tcp::socket& socket, PageWindow& page) {
  std::vector<char> buffer(READ_SIZE);
  for (;;) {
    // Waiting before the read limits the overshoot to one buffer: with 2,097,151 bytes out, a full
    // read of 16,384 still goes ahead and leaves 2,113,535, and the next read then waits.
    co_await page.room();
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(buffer), as_result);
    if (ec == asio::error::operation_aborted) co_return;  // another branch ended the pump
    if (ec == asio::error::eof) {
      emit_status(sink, id, "closed", "tcp eof");
      co_return;
    }
    if (ec) {
      emit_status(sink, id, "error", ec.message());
      co_return;
    }
    // Counted before delivery. taken() may run on another thread and cuts its amount to what is
    // out, so an early acknowledgement would be lost and these bytes would stay counted.
    page.sent(n);
    const std::string_view bytes(buffer.data(), n);
    // Looked up for every read, so a change of outlet applies from the next bytes on. The view
    // points into the reused buffer, which the next read overwrites.
    if (const auto outlet = outlet_of(id)) {
      if (!(*outlet)(bytes)) {
        emit_status(sink, id, "error", "the data channel refused the game's data");
        co_return;
      }
    } else {
      emit_data(sink, id, bytes);
    }
  }
}

asio::awaitable<void> queue_to_socket(app::EventSink& sink, const std::string& id,
                                      asio::ip::tcp::socket& socket, ChunkReceiver& queue) {
  for (;;) {
    auto chunk = co_await queue.receive();
    if (!chunk) co_return;  // no sender left: the session is over
    if (*chunk == END_OF_STREAM) {
      emit_status(sink, id, "ended", "by the peer");
      co_return;
    }
    // async_write finishes only when the whole chunk is written or an error occurs, so n needs no
    // check. The chunk must live until then, because the buffer only refers to it.
    auto [ec, n] = co_await asio::async_write(socket, asio::buffer(*chunk), as_result);
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      emit_status(sink, id, "error", ec.message());
      co_return;
    }
  }
}

}  // namespace

bool is_running(const WatchReceiver& running) { return running.value() && !running.sender_gone(); }

asio::awaitable<void> run_stream_loop(app::EventSink& sink, const std::string& session_id,
                                      asio::ip::tcp::socket& socket, WatchReceiver& running,
                                      ChunkReceiver& queue, PageWindow& page) {
  co_await first_of(watch_running(sink, session_id, running),
                    socket_to_page(sink, session_id, socket, page),
                    queue_to_socket(sink, session_id, socket, queue));
  // The overloads that take an error code do not throw, so a connection the other side has already
  // dropped cannot turn the clean-up into an exception.
  asio::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

}  // namespace services::game::runtime::lan_bridge
