#include "shell/lan_pipe.hpp"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "services/game/runtime/lan_bridge/lan_bridge.hpp"

namespace shell {
namespace {

namespace lan_bridge = services::game::runtime::lan_bridge;

constexpr std::string_view END_OF_STREAM = "";

}  // namespace

LanPipe::LanPipe(std::string session_id, Send send, Amount amount, Broken broken)
    : session_id_(std::move(session_id)),
      send_(std::move(send)),
      amount_(std::move(amount)),
      broken_(std::move(broken)) {}

std::shared_ptr<LanPipe> LanPipe::start(std::string session_id, Send send, Amount amount,
                                        Broken broken) {
  auto pipe = std::shared_ptr<LanPipe>(
      new LanPipe(std::move(session_id), std::move(send), std::move(amount), std::move(broken)));
  std::weak_ptr<LanPipe> weak = pipe;
  pipe->outlet_token_ = lan_bridge::set_outlet(pipe->session_id_, [weak](std::string_view bytes) {
    const auto self = weak.lock();
    return self && self->carry(bytes);
  });
  // The writer may wait in a write to a session whose game does not read; it holds the pipe
  // until the session takes its bytes or ends, so it is let go rather than joined.
  std::thread([pipe] { pipe->write_loop(); }).detach();
  return pipe;
}

void LanPipe::end() {
  {
    std::lock_guard guard(mutex_);
    if (ended_) return;
    ended_ = true;
  }
  lan_bridge::clear_outlet(session_id_, outlet_token_);
  inbound_ready_.notify_all();
}

bool LanPipe::carry(std::string_view bytes) {
  auto amount = send_(bytes);
  if (!amount) {
    std::fprintf(stderr, "[LanPipe:%s] the channel refused %zu bytes: %s\n", session_id_.c_str(),
                 bytes.size(), amount.error().c_str());
    return false;
  }
  settle(*amount, bytes.size());
  return true;
}

void LanPipe::drained() {
  if (const auto amount = amount_()) settle(*amount, 0);
}

void LanPipe::settle(std::uint64_t buffered_amount, std::uint64_t added) {
  std::uint64_t gone = 0;
  {
    std::lock_guard guard(mutex_);
    in_channel_ += added;
    // What counts as still in the channel is its whole amount and the reserve, so the bridge
    // stops reading before the channel's queue refuses a send; never more than this pipe put in.
    const std::uint64_t held = buffered_amount + CHANNEL_RESERVE_BYTES;
    if (in_channel_ > held) gone = in_channel_ - held;
    in_channel_ -= gone;
  }
  if (gone) lan_bridge::acknowledge(session_id_, gone);
}

void LanPipe::message(std::string bytes) {
  // An empty message carries nothing, and an empty chunk is the end of the stream below.
  if (bytes.empty()) return;
  bool overflow = false;
  {
    std::lock_guard guard(mutex_);
    if (ended_ || failed_) return;
    inbound_bytes_ += bytes.size();
    overflow = inbound_bytes_ > INBOUND_LIMIT_BYTES;
    if (!overflow) inbound_.push_back(std::move(bytes));
  }
  if (overflow)
    return fail("more than " + std::to_string(INBOUND_LIMIT_BYTES) +
                " bytes from the peer wait for the game");
  inbound_ready_.notify_one();
}

void LanPipe::end_stream() {
  {
    std::lock_guard guard(mutex_);
    if (ended_ || failed_) return;
    inbound_.emplace_back(END_OF_STREAM);
  }
  inbound_ready_.notify_one();
}

void LanPipe::write_loop() {
  for (;;) {
    std::string chunk;
    {
      std::unique_lock lock(mutex_);
      inbound_ready_.wait(lock, [&] { return failed_ || !inbound_.empty() || ended_; });
      if (failed_ || inbound_.empty()) return;
      chunk = std::move(inbound_.front());
      inbound_.pop_front();
    }
    if (chunk == END_OF_STREAM) {
      // A session whose connection already went has nothing to end.
      (void)lan_bridge::end_stream(session_id_);
      continue;
    }
    const std::size_t size = chunk.size();
    std::expected<void, std::string> written;
    for (int i = 0; i < WRITE_TRIES; ++i) {
      written = lan_bridge::write_bytes(session_id_, chunk);
      if (written || is_ended()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25 + 10 * i));
    }
    if (!written)
      return fail("the bridge refused a chunk " + std::to_string(WRITE_TRIES) +
                  " times: " + written.error());
    std::lock_guard guard(mutex_);
    inbound_bytes_ -= size;
  }
}

bool LanPipe::is_ended() {
  std::lock_guard guard(mutex_);
  return ended_;
}

void LanPipe::fail(const std::string& reason) {
  {
    std::lock_guard guard(mutex_);
    if (failed_) return;
    failed_ = true;
    inbound_.clear();
    // A pipe the page took back leaves the channel to it.
    if (ended_) return;
  }
  inbound_ready_.notify_all();
  std::fprintf(stderr, "[LanPipe:%s] %s: the channel closes\n", session_id_.c_str(),
               reason.c_str());
  broken_(reason);
}

void LanPipeTable::put(Key key, std::shared_ptr<LanPipe> pipe) {
  std::shared_ptr<LanPipe> replaced;
  {
    std::lock_guard guard(mutex_);
    replaced = std::exchange(pipes_[key], std::move(pipe));
  }
  if (replaced) replaced->end();
}

std::shared_ptr<LanPipe> LanPipeTable::find(Key key) {
  std::lock_guard guard(mutex_);
  const auto it = pipes_.find(key);
  return it == pipes_.end() ? nullptr : it->second;
}

void LanPipeTable::end(Key key) {
  end_where([&](const Key& k) { return k == key; });
}

void LanPipeTable::end_connection(std::uint64_t connection_id) {
  end_where([&](const Key& k) { return k.first == connection_id; });
}

void LanPipeTable::end_where(const std::function<bool(const Key&)>& match) {
  std::vector<std::shared_ptr<LanPipe>> ended;
  {
    std::lock_guard guard(mutex_);
    for (auto it = pipes_.begin(); it != pipes_.end();) {
      if (!match(it->first)) {
        ++it;
        continue;
      }
      ended.push_back(std::move(it->second));
      it = pipes_.erase(it);
    }
  }
  // Ended outside the lock: ending clears the bridge's carrier, which takes the bridge's own.
  for (const auto& pipe : ended) pipe->end();
}

}  // namespace shell
