#pragma once
// A bounded first-in first-out queue of byte chunks between the page's writes (worker threads)
// and a session's task (the loop thread), bounded in chunks and in bytes (a chunk larger than
// the byte bound goes alone). It closes for the receiver when no sender is left and
// nothing is queued; it closes for senders, dropping what it holds, when the receiver is gone,
// which also releases every sender that waits for room.
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace services::game::runtime::lan_bridge {

struct ChunkQueueState;

class ChunkSender {
 public:
  explicit ChunkSender(std::shared_ptr<ChunkQueueState> state);
  ChunkSender(const ChunkSender& other);
  ChunkSender(ChunkSender&& other) noexcept = default;
  ChunkSender& operator=(ChunkSender other) noexcept;
  ~ChunkSender();

  // Waits while the queue is full; false when the receiver is gone.
  bool send(std::string chunk) const;
  // Never waits; false when the queue is full or the receiver is gone.
  bool try_send(std::string chunk) const;

 private:
  std::shared_ptr<ChunkQueueState> state_;
};

class ChunkReceiver {
 public:
  explicit ChunkReceiver(std::shared_ptr<ChunkQueueState> state);
  ChunkReceiver(ChunkReceiver&&) noexcept = default;
  ChunkReceiver& operator=(ChunkReceiver&&) = delete;
  ~ChunkReceiver();

  // The next chunk, or none once no sender is left and the queue is empty. Loop thread only.
  asio::awaitable<std::optional<std::string>> receive();

 private:
  std::shared_ptr<ChunkQueueState> state_;
};

struct ChunkQueue {
  ChunkSender sender;
  ChunkReceiver receiver;
};

ChunkQueue make_chunk_queue(std::size_t capacity, std::uint64_t byte_capacity);

// Sends of any queue that wait for room right now (tests).
std::size_t sends_waiting_for_room();

}  // namespace services::game::runtime::lan_bridge
