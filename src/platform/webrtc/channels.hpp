#pragma once
// The data channels of one connection: each webrtcbin channel under our own id, its signals
// turned into events, and the sends with their bound.
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/peer_connection.hpp"

namespace platform::peer {

// Hands events on unless the connection was closed; shared with every signal handler.
class EventGate {
 public:
  explicit EventGate(std::shared_ptr<Events> events) : events_(std::move(events)) {}
  // `deliver` runs with the events when the gate is open, outside its lock.
  template <class F>
  void pass(F&& deliver) {
    std::shared_ptr<Events> events;
    {
      std::lock_guard guard(mutex_);
      events = events_;
    }
    if (events) deliver(*events);
  }
  void shut() {
    std::lock_guard guard(mutex_);
    events_.reset();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Events> events_;
};

class Channels : public std::enable_shared_from_this<Channels> {
 public:
  explicit Channels(std::shared_ptr<EventGate> gate) : gate_(std::move(gate)) {}
  ~Channels();

  // Takes over the reference; `remote` for a channel the other side opened.
  ChannelId adopt(GstWebRTCDataChannel* channel, bool remote);

  std::expected<std::uint64_t, std::string> send(ChannelId id, std::string_view data, bool binary);
  std::expected<std::uint64_t, std::string> buffered_amount(ChannelId id);
  std::expected<void, std::string> set_low_threshold(ChannelId id, std::uint64_t threshold);
  std::expected<void, std::string> close(ChannelId id);

  // Closes every channel that is not closed yet; true when all of them are closed.
  void close_all();
  bool all_closed();

  // Signal handlers' way back: the id of a channel, and its open event at most once.
  void opened(ChannelId id);

 private:
  // The channel with a reference the caller drops, or null.
  GstWebRTCDataChannel* find(ChannelId id);

  std::shared_ptr<EventGate> gate_;
  std::mutex mutex_;
  std::map<ChannelId, GstWebRTCDataChannel*> channels_;
  std::set<ChannelId> opened_;
  ChannelId next_ = 1;
};

}  // namespace platform::peer
