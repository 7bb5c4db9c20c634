/*
 * Keeps a table from our channel ids to GStreamer data channels and translates between the two
 * sides. Outgoing calls look the id up with find(), work on a temporary reference and drop it
 * before returning. Incoming signals carry a ChannelRef and reach the Events object through the
 * shared gate, which swallows them once it is shut. The mutex guards the table and the set of
 * opened ids, and is released before events are delivered, so a receiver may call back into the
 * table.
 */
#include "platform/webrtc/channels.hpp"

#include <cstring>

#include "platform/webrtc/gst_support.hpp"

namespace platform::peer {
namespace {

// What a signal handler of one channel holds: the table, weakly, and the channel's id.
struct ChannelRef {
  // Weak, so that a handler still connected to a channel keeps neither the table nor the gate
  // alive.
  std::weak_ptr<Channels> channels;
  std::weak_ptr<EventGate> gate;
  ChannelId id;
};

// Does nothing when the gate is gone or shut, so a late signal is simply lost.
template <class F>
void with_gate(gpointer data, F&& deliver) {
  auto* ref = static_cast<ChannelRef*>(data);
  if (auto gate = ref->gate.lock()) gate->pass([&](Events& events) { deliver(events, ref->id); });
}

// Goes through the table instead of straight to the gate, because opened() filters out a second
// report.
void on_open(GstWebRTCDataChannel*, gpointer data) {
  auto* ref = static_cast<ChannelRef*>(data);
  if (auto channels = ref->channels.lock()) channels->opened(ref->id);
}

void on_close(GstWebRTCDataChannel*, gpointer data) {
  with_gate(data, [](Events& events, ChannelId id) { events.channel_closed(id); });
}

void on_data(GstWebRTCDataChannel*, GBytes* bytes, gpointer data) {
  gsize size = 0;
  const void* raw = bytes ? g_bytes_get_data(bytes, &size) : nullptr;
  // The bytes belong to the signal's sender, so they are copied; a null GBytes becomes an empty
  // message.
  std::string copy(static_cast<const char*>(raw), raw ? size : 0);
  with_gate(data, [&](Events& events, ChannelId id) {
    events.channel_message(id, std::move(copy), true);
  });
}

void on_string(GstWebRTCDataChannel*, gchar* text, gpointer data) {
  std::string copy = text ? text : "";
  with_gate(data, [&](Events& events, ChannelId id) {
    events.channel_message(id, std::move(copy), false);
  });
}

void on_low(GstWebRTCDataChannel* channel, gpointer data) {
  guint64 amount = 0;
  g_object_get(channel, "buffered-amount", &amount, nullptr);
  with_gate(data, [&](Events& events, ChannelId id) { events.buffered_amount_low(id, amount); });
}

// Each connection owns its own copy of the ref, deleted by GLib together with the closure, so the
// pointer is valid in each handler call.
void connect(GstWebRTCDataChannel* channel, const char* signal, GCallback handler,
             const ChannelRef& ref) {
  g_signal_connect_data(
      channel, signal, handler, new ChannelRef(ref),
      [](gpointer data, GClosure*) { delete static_cast<ChannelRef*>(data); }, GConnectFlags(0));
}

GstWebRTCDataChannelState ready_state(GstWebRTCDataChannel* channel) {
  GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
  g_object_get(channel, "ready-state", &state, nullptr);
  return state;
}

std::string no_channel(ChannelId id) { return "no data channel " + std::to_string(id); }

}  // namespace

Channels::~Channels() {
  for (auto& [id, channel] : channels_) g_object_unref(channel);
}

ChannelId Channels::adopt(GstWebRTCDataChannel* channel, bool remote) {
  ChannelId id = 0;
  {
    std::lock_guard guard(mutex_);
    id = next_++;
    // Entries stay until the table is destroyed, even after the channel closes. A later send on
    // such an id therefore answers that the channel is not open, not that it is unknown.
    channels_[id] = channel;
  }
  const ChannelRef ref{weak_from_this(), gate_, id};
  connect(channel, "on-open", G_CALLBACK(on_open), ref);
  connect(channel, "on-close", G_CALLBACK(on_close), ref);
  connect(channel, "on-message-data", G_CALLBACK(on_data), ref);
  connect(channel, "on-message-string", G_CALLBACK(on_string), ref);
  connect(channel, "on-buffered-amount-low", G_CALLBACK(on_low), ref);
  if (remote) {
    gchar* label = nullptr;
    gboolean ordered = TRUE;
    g_object_get(channel, "label", &label, "ordered", &ordered, nullptr);
    const std::string name = label ? label : "";
    g_free(label);
    gate_->pass([&](Events& events) { events.data_channel(id, name, ordered); });
    // A channel announced by the other side may be open already when it is handed over.
    if (ready_state(channel) == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) opened(id);
  }
  return id;
}

// Reached from the on-open signal and from adopt(), possibly for the same channel; the insert into
// the set succeeds for the first of them and the other returns silently.
void Channels::opened(ChannelId id) {
  {
    std::lock_guard guard(mutex_);
    if (!opened_.insert(id).second) return;
  }
  gate_->pass([&](Events& events) { events.channel_open(id); });
}

// The reference is taken under the lock, so the channel stays valid for the caller after the lock
// is gone.
GstWebRTCDataChannel* Channels::find(ChannelId id) {
  std::lock_guard guard(mutex_);
  const auto it = channels_.find(id);
  return it == channels_.end() ? nullptr
                               : static_cast<GstWebRTCDataChannel*>(g_object_ref(it->second));
}

// On success the result is the number of bytes waiting after this message was queued, which lets
// the caller pace itself.
std::expected<std::uint64_t, std::string> Channels::send(ChannelId id, std::string_view data,
                                                         bool binary) {
  GstWebRTCDataChannel* channel = find(id);
  if (!channel) return std::unexpected(no_channel(id));
  std::expected<std::uint64_t, std::string> result = 0;
  guint64 buffered = 0;
  g_object_get(channel, "buffered-amount", &buffered, nullptr);
  GError* error = nullptr;
  if (ready_state(channel) != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
    result = std::unexpected("the data channel is not open");
  } else if (buffered >= MAX_BUFFERED_AMOUNT) {
    result = std::unexpected("the data channel's send queue is full (" + std::to_string(buffered) +
                             " bytes are waiting)");
  } else if (binary) {
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    if (!gst_webrtc_data_channel_send_data_full(channel, bytes, &error))
      result = std::unexpected("send: " + gst::take_message(error));
    g_bytes_unref(bytes);
  } else if (std::memchr(data.data(), '\0', data.size())) {
    result = std::unexpected("send: a text message cannot hold a NUL character");
  } else {
    const std::string text(data);
    if (!gst_webrtc_data_channel_send_string_full(channel, text.c_str(), &error))
      result = std::unexpected("send: " + gst::take_message(error));
  }
  if (result) {
    g_object_get(channel, "buffered-amount", &buffered, nullptr);
    result = buffered;
  }
  g_object_unref(channel);
  return result;
}

std::expected<std::uint64_t, std::string> Channels::buffered_amount(ChannelId id) {
  GstWebRTCDataChannel* channel = find(id);
  if (!channel) return std::unexpected(no_channel(id));
  guint64 buffered = 0;
  g_object_get(channel, "buffered-amount", &buffered, nullptr);
  g_object_unref(channel);
  return buffered;
}

std::expected<void, std::string> Channels::set_low_threshold(ChannelId id,
                                                             std::uint64_t threshold) {
  GstWebRTCDataChannel* channel = find(id);
  if (!channel) return std::unexpected(no_channel(id));
  g_object_set(channel, "buffered-amount-low-threshold", guint64(threshold), nullptr);
  g_object_unref(channel);
  return {};
}

std::expected<void, std::string> Channels::close(ChannelId id) {
  GstWebRTCDataChannel* channel = find(id);
  if (!channel) return std::unexpected(no_channel(id));
  // Closing a channel that is already closed counts as success.
  if (ready_state(channel) != GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED)
    gst_webrtc_data_channel_close(channel);
  g_object_unref(channel);
  return {};
}

void Channels::close_all() {
  // The ids are copied first because close() takes the same non-recursive mutex through find().
  std::vector<ChannelId> ids;
  {
    std::lock_guard guard(mutex_);
    for (const auto& [id, channel] : channels_) ids.push_back(id);
  }
  for (const ChannelId id : ids) (void)close(id);
}

// True for an empty table, so a connection that never had a channel has nothing to wait for when
// closing.
bool Channels::all_closed() {
  std::lock_guard guard(mutex_);
  for (const auto& [id, channel] : channels_)
    if (ready_state(channel) != GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED) return false;
  return true;
}

}  // namespace platform::peer
