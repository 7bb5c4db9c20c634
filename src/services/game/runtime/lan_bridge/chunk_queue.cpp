/*
 * Sender and receiver handles share one state, whose chunks, byte count and liveness marks change
 * under its mutex. Threads short of room block on a condition variable, while the receiving
 * coroutine suspends on a Wakeup instead, so the loop thread is not blocked. Each side signals the
 * other after a change it may be waiting for.
 */
#include "services/game/runtime/lan_bridge/chunk_queue.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "services/game/runtime/lan_bridge/wakeup.hpp"

namespace services::game::runtime::lan_bridge {
namespace {

// Shared by all queues, each with its own mutex, hence atomic.
std::atomic<std::size_t> waiting_sends{0};

}  // namespace

struct ChunkQueueState {
  ChunkQueueState(std::size_t capacity, std::uint64_t byte_capacity)
      : capacity(capacity), byte_capacity(byte_capacity) {}

  // Lock held.
  bool has_room_for(std::size_t size) const {
    // With a byte bound of 100 and 60 queued, 40 more fit and 41 must wait. An empty queue takes a
    // chunk of any size, or an oversized one would wait forever.
    return chunks.empty() || (chunks.size() < capacity && bytes + size <= byte_capacity);
  }

  const std::size_t capacity;
  const std::uint64_t byte_capacity;
  std::mutex mutex;
  std::condition_variable room;  // senders waiting for room or for the receiver to go
  std::deque<std::string> chunks;
  std::uint64_t bytes = 0;  // of the queued chunks
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::shared_ptr<Wakeup> wakeup = Wakeup::create();  // the receiver waiting for chunks
};

ChunkSender::ChunkSender(std::shared_ptr<ChunkQueueState> state) : state_(std::move(state)) {
  std::lock_guard guard(state_->mutex);
  ++state_->senders;
}

// Goes through the counting constructor, so each copy is a sender of its own; `other` must not
// have been moved from.
ChunkSender::ChunkSender(const ChunkSender& other) : ChunkSender(other.state_) {}

// The parameter already holds its own count; after the swap it carries the old state away and
// gives up that count when destroyed.
ChunkSender& ChunkSender::operator=(ChunkSender other) noexcept {
  std::swap(state_, other.state_);
  return *this;
}

ChunkSender::~ChunkSender() {
  // A moved-from sender holds no state and no count.
  if (!state_) return;
  bool last = false;
  {
    std::lock_guard guard(state_->mutex);
    last = --state_->senders == 0;
  }
  // The receiver may be suspended on an empty queue and must wake to see that it has closed.
  if (last) state_->wakeup->notify();
}

bool ChunkSender::send(std::string chunk) const {
  {
    std::unique_lock lock(state_->mutex);
    // The receiver's end also finishes the wait, so a blocked sender returns false instead of
    // hanging.
    const auto can_go = [&] {
      return !state_->receiver_alive || state_->has_room_for(chunk.size());
    };
    if (!can_go()) {
      ++waiting_sends;
      state_->room.wait(lock, can_go);
      --waiting_sends;
    }
    if (!state_->receiver_alive) return false;
    state_->bytes += chunk.size();
    state_->chunks.push_back(std::move(chunk));
  }
  state_->wakeup->notify();
  return true;
}

bool ChunkSender::try_send(std::string chunk) const {
  {
    std::lock_guard guard(state_->mutex);
    if (!state_->receiver_alive || !state_->has_room_for(chunk.size())) return false;
    state_->bytes += chunk.size();
    state_->chunks.push_back(std::move(chunk));
  }
  state_->wakeup->notify();
  return true;
}

ChunkReceiver::ChunkReceiver(std::shared_ptr<ChunkQueueState> state) : state_(std::move(state)) {}

ChunkReceiver::~ChunkReceiver() {
  if (!state_) return;
  {
    std::lock_guard guard(state_->mutex);
    state_->receiver_alive = false;
    state_->chunks.clear();
    state_->bytes = 0;
  }
  // Called after the mark is set, so every blocked sender wakes and sees it.
  state_->room.notify_all();
}

asio::awaitable<std::optional<std::string>> ChunkReceiver::receive() {
  for (;;) {
    {
      std::lock_guard guard(state_->mutex);
      if (!state_->chunks.empty()) {
        std::string chunk = std::move(state_->chunks.front());
        state_->chunks.pop_front();
        state_->bytes -= chunk.size();
        // Every waiter looks again: the room one needs may differ from another's.
        state_->room.notify_all();
        co_return chunk;
      }
      // Reached only with nothing queued, so chunks left by the last sender are still delivered
      // before the end is reported.
      if (state_->senders == 0) co_return std::nullopt;
    }
    // The lock is released before suspending, or senders could not add the chunk awaited here.
    // After waking, the state is looked at afresh.
    co_await state_->wakeup->wait();
  }
}

ChunkQueue make_chunk_queue(std::size_t capacity, std::uint64_t byte_capacity) {
  auto state = std::make_shared<ChunkQueueState>(capacity, byte_capacity);
  // The sender is counted before the receiver is handed out, so a new queue does not look closed.
  return {ChunkSender(state), ChunkReceiver(state)};
}

}  // namespace services::game::runtime::lan_bridge

namespace services::game::runtime::lan_bridge {

std::size_t sends_waiting_for_room() { return waiting_sends.load(); }

}  // namespace services::game::runtime::lan_bridge
