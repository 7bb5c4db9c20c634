#pragma once
// One data channel of a window's peer connection carrying one LAN bridge session without the
// page: what the session reads from its game goes to the channel, the channel's binary messages
// go to the session. Through the page every chunk was Base64 text, a script to evaluate and a
// call back, which cost the window's web process more than a core for a few MiB/s.
//
// The bridge reads its game only while what it handed over has not yet left the channel's
// queue. The channel's messages are written to the session on the pipe's own thread: the
// connection's thread must never wait for a game that does not read.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

// The channel's text for "my game's connection ended", which ends the peer's in turn.
inline constexpr std::string_view TUNNEL_CLOSE = "tunnel:close";

class LanPipe {
 public:
  // The channel's buffered amount, or why it cannot be had.
  using Sent = std::expected<std::uint64_t, std::string>;
  // Queues one binary message on the channel; answers the channel's buffered amount after it.
  using Send = std::function<Sent(std::string_view)>;
  // The channel's buffered amount now.
  using Amount = std::function<Sent()>;
  // The pipe cannot go on without losing bytes (the reason given); the owner ends the channel.
  using Broken = std::function<void(const std::string& reason)>;

  // Messages from the peer that may wait for the game before the pipe gives up.
  static constexpr std::uint64_t INBOUND_LIMIT_BYTES = 16 * 1024 * 1024;
  // Writes of one message to the session, and the wait after failed try i: 25 + 10 × i ms.
  static constexpr int WRITE_TRIES = 40;

  // Room the pipe leaves in the channel's queue below its bound, for the page's own texts and a
  // read that a count just behind the queue lets through.
  static constexpr std::uint64_t CHANNEL_RESERVE_BYTES = 64 * 1024;

  // Takes over the session's data from now on.
  static std::shared_ptr<LanPipe> start(std::string session_id, Send send, Amount amount,
                                        Broken broken);

  // A binary message from the channel (the connection's thread).
  void message(std::string bytes);
  // The peer's game connection ended: the session's ends after the messages before this one.
  void end_stream();
  // The channel's buffered amount fell to its low-water mark. The event's own amount may be
  // older than sends made since, so the amount is read again.
  void drained();
  // The session's data goes to the page again; messages not yet written still are. Idempotent.
  void end();

 private:
  LanPipe(std::string session_id, Send send, Amount amount, Broken broken);
  bool carry(std::string_view bytes);
  // What left the channel since the last count goes back to the bridge as acknowledged.
  void settle(std::uint64_t buffered_amount, std::uint64_t added);
  void write_loop();
  bool is_ended();
  void fail(const std::string& reason);

  const std::string session_id_;
  const Send send_;
  const Amount amount_;
  const Broken broken_;
  std::uint64_t outlet_token_ = 0;

  std::mutex mutex_;
  std::uint64_t in_channel_ = 0;  // handed to the channel and not yet acknowledged
  std::deque<std::string> inbound_;
  std::uint64_t inbound_bytes_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::condition_variable inbound_ready_;
};

// The pipes of a window's connections, by connection and channel.
class LanPipeTable {
 public:
  using Key = std::pair<std::uint64_t, std::uint32_t>;
  // Puts `pipe` under `key`, ending the one it replaces.
  void put(Key key, std::shared_ptr<LanPipe> pipe);
  std::shared_ptr<LanPipe> find(Key key);
  // Ends and forgets the pipe under `key`, or every pipe of one connection.
  void end(Key key);
  void end_connection(std::uint64_t connection_id);

 private:
  void end_where(const std::function<bool(const Key&)>& match);

  std::mutex mutex_;
  std::map<Key, std::shared_ptr<LanPipe>> pipes_;
};

}  // namespace shell
