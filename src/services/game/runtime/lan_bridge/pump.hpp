#pragma once
// The pump of one local connection: bytes the socket delivers go to the page as data events
// (or to the session's carrier) while the page's window has room, chunks from the write queue go to
// the socket, until the socket ends, the queue closes or the running flag turns false.
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <string>

#include "app/event_sink.hpp"
#include "services/game/runtime/lan_bridge/chunk_queue.hpp"
#include "services/game/runtime/lan_bridge/page_window.hpp"
#include "services/game/runtime/lan_bridge/watch.hpp"

namespace services::game::runtime::lan_bridge {

inline constexpr std::size_t READ_SIZE = 16 * 1024;

// The session still runs: its flag is true and its sender is there.
bool is_running(const WatchReceiver& running);

asio::awaitable<void> run_stream_loop(app::EventSink& sink, const std::string& session_id,
                                      asio::ip::tcp::socket& socket, WatchReceiver& running,
                                      ChunkReceiver& queue, PageWindow& page);

}  // namespace services::game::runtime::lan_bridge
