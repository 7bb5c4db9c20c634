#pragma once
// A WebRTC peer connection carrying data channels only (no media), speaking standard SDP and ICE
// so that a browser's RTCPeerConnection is a valid other end. The implementation lives in a
// module loaded at first use (see webrtc_module.hpp); this header names no library of it.
//
// Events arrive on the implementation's own threads, in order for one connection. Answers of the
// asynchronous operations arrive on those threads too, or at once on the caller's.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::peer {

// What a page may hand over: remote descriptions and candidates beyond these sizes are refused.
inline constexpr std::size_t MAX_SDP_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_CANDIDATE_BYTES = 2048;
inline constexpr std::size_t MAX_LABEL_BYTES = 1024;
// A send is refused while this much is waiting in the channel's queue, so a sender that ignores
// the buffered amount cannot grow memory without end.
inline constexpr std::uint64_t MAX_BUFFERED_AMOUNT = 2 * 1024 * 1024;

enum class IceTransportPolicy { all, relay };

struct IceServer {
  std::vector<std::string> urls;  // "stun:host:port", "turn:host:port?transport=udp", "turns:…"
  std::string username;
  std::string credential;
};

struct Configuration {
  std::vector<IceServer> ice_servers;
  IceTransportPolicy ice_transport_policy = IceTransportPolicy::all;
  // Host candidates are gathered only on these local addresses; empty: on every interface.
  std::vector<std::string> host_addresses;
};

struct Candidate {
  std::string candidate;  // "candidate:…"; empty marks the end of the candidates
  std::optional<std::string> sdp_mid;
  std::optional<std::uint32_t> sdp_m_line_index;
};

// type is "offer" or "answer".
struct Description {
  std::string type;
  std::string sdp;
};

// The four state machines of a connection, in the texts of RTCPeerConnection.
struct States {
  std::string connection = "new";
  std::string ice_connection = "new";
  std::string ice_gathering = "new";
  std::string signaling = "stable";
  bool operator==(const States&) const = default;
};

// What the selected candidate pair is made of ("host", "srflx", "prflx", "relay"); empty while
// no pair is selected.
struct SelectedPair {
  std::string local_candidate_type;
  std::string remote_candidate_type;
  std::string protocol;
};

using ChannelId = std::uint32_t;

class Events {
 public:
  virtual ~Events() = default;
  // A local candidate; none when gathering is complete.
  virtual void candidate(const std::optional<Candidate>& candidate) = 0;
  virtual void states(const States& states) = 0;
  // A channel the remote side opened.
  virtual void data_channel(ChannelId id, const std::string& label, bool ordered) = 0;
  virtual void channel_open(ChannelId id) = 0;
  virtual void channel_message(ChannelId id, std::string data, bool binary) = 0;
  virtual void channel_closed(ChannelId id) = 0;
  virtual void buffered_amount_low(ChannelId id, std::uint64_t buffered_amount) = 0;
};

template <class T>
using Answer = std::function<void(std::expected<T, std::string>)>;

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;

  virtual void create_offer(Answer<Description> answer) = 0;
  virtual void create_answer(Answer<Description> answer) = 0;
  // Both answer the states once the description is applied.
  virtual void set_local_description(Description description, Answer<States> answer) = 0;
  virtual void set_remote_description(Description description, Answer<States> answer) = 0;
  virtual std::expected<void, std::string> add_ice_candidate(const Candidate& candidate) = 0;
  virtual States states() = 0;
  virtual std::expected<SelectedPair, std::string> selected_pair() = 0;

  // An ordered, reliable channel.
  virtual std::expected<ChannelId, std::string> create_data_channel(std::string_view label) = 0;
  // Queues one message; answers the buffered amount after it.
  virtual std::expected<std::uint64_t, std::string> send(ChannelId id, std::string_view data,
                                                         bool binary) = 0;
  virtual std::expected<std::uint64_t, std::string> buffered_amount(ChannelId id) = 0;
  virtual std::expected<void, std::string> set_buffered_amount_low_threshold(
      ChannelId id, std::uint64_t threshold) = 0;
  virtual std::expected<void, std::string> close_channel(ChannelId id) = 0;

  // Closes every channel (the other end hears of it) and then the connection; no event follows.
  virtual void close() = 0;
};

// Loads the module on first use; its error when it cannot be loaded.
std::expected<std::unique_ptr<PeerConnection>, std::string> create_peer_connection(
    const Configuration& configuration, std::shared_ptr<Events> events);

}  // namespace platform::peer
