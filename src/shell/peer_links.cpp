/*
 * Runs the page's operations on peer connections and sends the connections' events back to the
 * window that owns them. call finds the link by id and window label, hands the work to the
 * platform's connection and answers through the Reply, at once or from a callback. In the other
 * direction WindowEvents turns callbacks into JSON events, except for binary messages on a piped
 * channel, which go to their LanPipe. mutex_ guards the map of links and the id counter and is not
 * held while the platform is called. Closing takes a link out of the map, ends its pipes and then
 * closes the connection.
 */
#include "shell/peer_links.hpp"

#include "env/overlay.hpp"
#include "infra/base64.hpp"
#include "infra/try.hpp"
#include "shell/lan_pipe.hpp"
#include "shell/peer_events.hpp"
#include "shell/plugin_args.hpp"

namespace shell {
namespace {

namespace peer = platform::peer;
namespace ev = peer_events;
using Json = nlohmann::json;

// Tests keep every host candidate on loopback with "127.0.0.1"; unset, every interface serves.
std::vector<std::string> host_addresses() {
  std::vector<std::string> out;
  const std::string value = env::get("QUARNEL_PEER_HOST_ADDRESSES").value_or("");
  // A view into `value`, which therefore has to outlive the loop. Empty items are skipped: "a,,b,"
  // gives "a" and "b".
  std::string_view rest = value;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    if (const auto item = rest.substr(0, comma); !item.empty()) out.emplace_back(item);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

// One bad entry refuses the whole configuration, so no connection is made with only part of the
// servers asked for.
std::expected<peer::Configuration, std::string> configuration_of(const Json& args) {
  const Json given = plugin_args::object(args, "configuration");
  peer::Configuration out;
  out.host_addresses = host_addresses();
  // A missing policy counts as "all", which leaves the field at its default; a text other than the
  // two known ones is refused.
  const std::string policy = plugin_args::text(given, "iceTransportPolicy").value_or("all");
  if (policy == "relay")
    out.ice_transport_policy = peer::IceTransportPolicy::relay;
  else if (policy != "all")
    return std::unexpected("invalid iceTransportPolicy: " + policy);
  const Json servers = plugin_args::any(given, "iceServers");
  // No list means a connection without ICE servers, while a value of another type is an error.
  if (servers.is_null()) return out;
  if (!servers.is_array()) return std::unexpected(std::string("iceServers must be a list"));
  for (const Json& server : servers) {
    peer::IceServer entry;
    const Json urls = plugin_args::any(server, "urls");
    // WebRTC allows one text or a list here. Any other type adds nothing and ends at the "no urls"
    // error below.
    if (urls.is_string()) entry.urls.push_back(urls.get<std::string>());
    for (const Json& url : urls.is_array() ? urls : Json::array()) {
      if (!url.is_string()) return std::unexpected(std::string("an ICE server url must be a text"));
      entry.urls.push_back(url.get<std::string>());
    }
    if (entry.urls.empty()) return std::unexpected(std::string("an ICE server has no urls"));
    entry.username = plugin_args::text(server, "username").value_or("");
    entry.credential = plugin_args::text(server, "credential").value_or("");
    out.ice_servers.push_back(std::move(entry));
  }
  return out;
}

// Missing, zero and negative values all give 0, so the cast never turns -1 into a huge number.
Json::number_unsigned_t unsigned_arg(const Json& args, const char* key) {
  const auto value = plugin_args::integer(args, key);
  return value && *value > 0 ? static_cast<Json::number_unsigned_t>(*value) : 0;
}

std::expected<peer::Description, std::string> description_of(const Json& args) {
  const Json given = plugin_args::object(args, "description");
  auto type = plugin_args::text(given, "type");
  auto sdp = plugin_args::text(given, "sdp");
  // Only the presence of both texts is checked; whether they make sense is left to the connection
  // that receives them.
  if (!type || !sdp) return std::unexpected(std::string("a description needs a type and an sdp"));
  return peer::Description{*type, *sdp};
}

peer::Candidate candidate_of(const Json& args) {
  const Json given = plugin_args::object(args, "candidate");
  peer::Candidate out{plugin_args::text(given, "candidate").value_or(""),
                      plugin_args::text(given, "sdpMid"), std::nullopt};
  const auto index = plugin_args::integer(given, "sdpMLineIndex");
  // An index outside 0 to 65535 is dropped, not refused: 65536 or -1 leaves the candidate without
  // one, and the mid may still name its section.
  if (index && *index >= 0 && *index <= 0xffff)
    out.sdp_m_line_index = static_cast<std::uint32_t>(*index);
  return out;
}

ev::StatePayload state_payload(std::uint64_t id, const peer::States& s) {
  return {id, s.connection, s.ice_connection, s.ice_gathering, s.signaling};
}

template <class T>
json::Document as_json(const T& record) {
  return json::to_document(record);
}

// Shapes the result of a synchronous operation: an error is passed on, success without a value
// answers null, and other values answer themselves. The void case is split off at compile time
// because there is no value to return.
template <class T>
CallResult answer_of(const std::expected<T, std::string>& result) {
  TRY(result);
  if constexpr (std::is_void_v<T>)
    return nullptr;
  else
    return *result;
}

// Events of one connection, to its window only.
class WindowEvents final : public peer::Events {
 public:
  // Keeps its own copies and a share of the pipe table instead of a pointer to PeerLinks, so a
  // callback does not depend on that object. The id is fixed before the connection is made, so
  // that its first events can already carry it.
  WindowEvents(PeerLinks::Emit emit, std::string label, std::uint64_t id,
               std::shared_ptr<LanPipeTable> pipes)
      : emit_(std::move(emit)), label_(std::move(label)), id_(id), pipes_(std::move(pipes)) {}

  void candidate(const std::optional<peer::Candidate>& c) override {
    ev::IceCandidatePayload payload{id_, std::nullopt};
    if (c) payload.candidate = ev::CandidateRecord{c->candidate, c->sdp_mid, c->sdp_m_line_index};
    send(payload.event_name, payload);
  }
  void states(const peer::States& s) override {
    send(ev::StatePayload::event_name, state_payload(id_, s));
  }
  void data_channel(peer::ChannelId channel, const std::string& label, bool ordered) override {
    send(ev::DataChannelPayload::event_name, ev::DataChannelPayload{id_, channel, label, ordered});
  }
  void channel_open(peer::ChannelId channel) override {
    send(ev::ChannelPayload::open_event, ev::ChannelPayload{id_, channel});
  }
  void channel_message(peer::ChannelId channel, std::string data, bool binary) override {
    // With a pipe, a binary message ends here and causes no page event. A text goes on to the page
    // in any case, and without a pipe so does binary data, as Base64.
    if (auto pipe = pipes_->find({id_, channel})) {
      if (binary) return pipe->message(std::move(data));
      // In the order of the piped messages before it; the page hears of it too.
      if (data == TUNNEL_CLOSE) pipe->end_stream();
    }
    ev::MessagePayload payload{id_, channel, std::nullopt, std::nullopt};
    if (binary)
      payload.data_b64 = infra::base64::encode(data);
    else
      payload.text = std::move(data);
    send(payload.event_name, payload);
  }
  void channel_closed(peer::ChannelId channel) override {
    // Ended first, so the pipe is already out of the table when the page hears of the close.
    pipes_->end({id_, channel});
    send(ev::ChannelPayload::close_event, ev::ChannelPayload{id_, channel});
  }
  void buffered_amount_low(peer::ChannelId channel, std::uint64_t amount) override {
    // The pipe may send more at once, so the amount reported to the page below can be lower than
    // what is queued by then.
    if (auto pipe = pipes_->find({id_, channel})) pipe->drained();
    send(ev::BufferedAmountLowPayload::event_name,
         ev::BufferedAmountLowPayload{id_, channel, amount});
  }

 private:
  template <class T>
  void send(std::string_view event, const T& payload) {
    emit_(label_, event, json::write_compact(payload));
  }

  PeerLinks::Emit emit_;
  std::string label_;
  std::uint64_t id_;
  std::shared_ptr<LanPipeTable> pipes_;
};

// The answer of an asynchronous operation, which GStreamer may give on its own thread.
template <class T>
peer::Answer<T> replying(std::shared_ptr<Reply> reply,
                         std::function<json::Document(const T&)> shape) {
  // The closure owns its share of the Reply and a copy of `shape`, because it may run after call
  // has returned. An error skips `shape`, which only handles a result.
  return [reply, shape](std::expected<T, std::string> result) {
    if (!result) return (*reply)(std::unexpected(result.error()));
    (*reply)(shape(*result));
  };
}

}  // namespace

PeerLinks::PeerLinks(Emit emit, Factory factory)
    : emit_(std::move(emit)),
      factory_(std::move(factory)),
      pipes_(std::make_shared<LanPipeTable>()) {}

// Dropping the map would not close a connection whose link is still held elsewhere, so each one is
// closed explicitly.
PeerLinks::~PeerLinks() { close_all(); }

// call compares against these same texts, so a new operation needs both an entry here and a branch
// there.
const std::vector<std::string_view>& PeerLinks::operations() {
  static const std::vector<std::string_view> names = {"create",
                                                      "close",
                                                      "create_data_channel",
                                                      "create_offer",
                                                      "create_answer",
                                                      "set_local_description",
                                                      "set_remote_description",
                                                      "add_ice_candidate",
                                                      "send",
                                                      "set_buffered_amount_low_threshold",
                                                      "close_channel",
                                                      "get_selected_pair",
                                                      "pipe_to_lan_bridge",
                                                      "unpipe_lan_bridge"};
  return names;
}

CallResult PeerLinks::create(const std::string& label, const Json& args) {
  auto configuration = TRY(configuration_of(args));
  std::uint64_t id = 0;
  {
    std::lock_guard guard(mutex_);
    // The lock covers only the counter, and the factory runs without it. If the factory fails, its
    // id stays unused and is not given out again.
    id = next_id_++;
  }
  auto made =
      TRY(factory_(configuration, std::make_shared<WindowEvents>(emit_, label, id, pipes_)));
  std::lock_guard guard(mutex_);
  // From here on find can see the connection; a call that names the id earlier is refused as
  // unknown.
  links_[id] = std::make_shared<Link>(Link{label, id, std::move(made)});
  return json::Document{{"connectionId", id}};
}

std::expected<PeerLinks::LinkPtr, std::string> PeerLinks::find(const std::string& label,
                                                               const Json& args) {
  const auto id = unsigned_arg(args, "connectionId");
  std::lock_guard guard(mutex_);
  const auto it = links_.find(id);
  // Another window's connection is as unknown as one that never was.
  if (it == links_.end() || it->second->owner != label)
    return std::unexpected("no peer connection " + std::to_string(id));
  // The copy made under the lock keeps the link alive for the caller, even if another call takes
  // it out of the map meanwhile.
  return it->second;
}

void PeerLinks::call(const std::string& label, std::string_view operation, const Json& args,
                     Reply reply) {
  if (operation == "create") return reply(create(label, args));
  auto link = find(label, args);
  if (!link) return reply(std::unexpected(link.error()));
  // Valid only while `link` is held, that is until this function returns. The callbacks below may
  // run later and must not capture it.
  peer::PeerConnection& pc = *(*link)->connection;
  const auto id = unsigned_arg(args, "connectionId");
  // Read for each operation with a link; those that concern no channel ignore it.
  const auto channel = static_cast<peer::ChannelId>(unsigned_arg(args, "channelId"));
  // Shared, because an asynchronous callback has to keep it beyond this call. `reply` is moved
  // from here, so the branches below answer through `shared` only.
  auto shared = std::make_shared<Reply>(std::move(reply));
  if (operation == "close") {
    // Matched by address, so exactly this link is taken. Once it is out of the map no new call can
    // find it, and its pipes end before the connection they send on is closed.
    take_where([&](const Link& l) { return &l == link->get(); });
    pipes_->end_connection(id);
    pc.close();
    return (*shared)(nullptr);
  }
  if (operation == "create_offer" || operation == "create_answer") {
    auto done = replying<peer::Description>(shared, [](const peer::Description& d) {
      return as_json(ev::DescriptionRecord{d.type, d.sdp});
    });
    return operation == "create_offer" ? pc.create_offer(done) : pc.create_answer(done);
  }
  if (operation == "set_local_description" || operation == "set_remote_description") {
    auto description = description_of(args);
    if (!description) return (*shared)(std::unexpected(description.error()));
    // `id` is captured by value because the callback may outlive this call's locals.
    auto done = replying<peer::States>(
        shared, [id](const peer::States& s) { return as_json(state_payload(id, s)); });
    if (operation == "set_local_description")
      return pc.set_local_description(std::move(*description), done);
    return pc.set_remote_description(std::move(*description), done);
  }
  if (operation == "add_ice_candidate")
    return (*shared)(answer_of(pc.add_ice_candidate(candidate_of(args))));
  if (operation == "create_data_channel") {
    auto made = pc.create_data_channel(plugin_args::text(args, "label").value_or(""));
    if (!made) return (*shared)(std::unexpected(made.error()));
    return (*shared)(json::Document{{"channelId", *made}});
  }
  if (operation == "send") {
    // A text wins over dataB64 when both are given. The last argument of send tells the connection
    // whether the message is binary.
    if (auto text = plugin_args::text(args, "text"))
      return (*shared)(answer_of(pc.send(channel, *text, false)));
    auto data = infra::base64::decode(plugin_args::text(args, "dataB64").value_or(""));
    if (!data) return (*shared)(std::unexpected("invalid message payload: " + data.error()));
    return (*shared)(answer_of(pc.send(channel, *data, true)));
  }
  if (operation == "set_buffered_amount_low_threshold")
    return (*shared)(
        answer_of(pc.set_buffered_amount_low_threshold(channel, unsigned_arg(args, "threshold"))));
  if (operation == "pipe_to_lan_bridge") return (*shared)(pipe(*link, id, channel, args));
  if (operation == "unpipe_lan_bridge") {
    // Only the pipe ends. The channel stays open, and its later binary messages reach the page as
    // events again.
    pipes_->end({id, channel});
    return (*shared)(nullptr);
  }
  // The table is not touched here; a pipe on the channel is ended by channel_closed, when the
  // close is reported.
  if (operation == "close_channel") return (*shared)(answer_of(pc.close_channel(channel)));
  if (operation == "get_selected_pair") {
    auto pair = pc.selected_pair();
    if (!pair) return (*shared)(std::unexpected(pair.error()));
    // An empty type means that no pair has been selected; the page gets null for that, not an
    // error.
    if (pair->local_candidate_type.empty()) return (*shared)(nullptr);
    return (*shared)(as_json(ev::SelectedPairRecord{pair->local_candidate_type,
                                                    pair->remote_candidate_type, pair->protocol}));
  }
  (*shared)(std::unexpected("unknown peer operation: " + std::string(operation)));
}

// Removes the matching links under the lock and hands them to the caller, who closes them after it
// is released; a slow close then blocks no other call. `match` runs with mutex_ held, so it must
// not call back into a method that locks it.
std::vector<PeerLinks::LinkPtr> PeerLinks::take_where(
    const std::function<bool(const Link&)>& match) {
  std::vector<LinkPtr> taken;
  std::lock_guard guard(mutex_);
  for (auto it = links_.begin(); it != links_.end();) {
    if (match(*it->second)) {
      // Copied before the erase, which would otherwise drop what may be the last reference while
      // the lock is held.
      taken.push_back(it->second);
      it = links_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void PeerLinks::close_owned_by(std::string_view label) {
  for (const auto& link : take_where([&](const Link& l) { return l.owner == label; })) {
    // The same order as in the "close" operation: out of the map, pipes ended, connection closed.
    pipes_->end_connection(link->id);
    link->connection->close();
  }
}

void PeerLinks::close_all() {
  for (const auto& link : take_where([](const Link&) { return true; })) {
    pipes_->end_connection(link->id);
    link->connection->close();
  }
}

// Joins a channel to a LAN session through three closures, which are all the pipe knows of the
// connection. Each locks the weak pointer for a single use, so the link cannot vanish in the
// middle of a send, and once it is gone send and amount answer with an error.
CallResult PeerLinks::pipe(const LinkPtr& link, std::uint64_t id, std::uint32_t channel,
                           const Json& args) {
  const auto session_id = plugin_args::text(args, "sessionId");
  if (!session_id) return std::unexpected(std::string("a pipe needs a sessionId"));
  // The pipe holds the connection weakly: a closed connection refuses, it does not linger.
  const std::weak_ptr<Link> weak = link;
  const auto closed = [] { return std::unexpected(std::string("the peer connection is closed")); };
  auto send = [weak, channel, closed](std::string_view bytes) -> LanPipe::Sent {
    const auto held = weak.lock();
    return held ? held->connection->send(channel, bytes, true) : closed();
  };
  auto amount = [weak, channel, closed]() -> LanPipe::Sent {
    const auto held = weak.lock();
    return held ? held->connection->buffered_amount(channel) : closed();
  };
  // The reason is not passed on. Closing the channel is what the page sees, through the event
  // channel_closed sends; if the link is gone there is nothing left to close.
  auto broken = [weak, channel](const std::string&) {
    if (const auto held = weak.lock()) (void)held->connection->close_channel(channel);
  };
  pipes_->put({id, channel},
              LanPipe::start(*session_id, std::move(send), std::move(amount), std::move(broken)));
  return nullptr;
}

std::size_t PeerLinks::count_owned_by(std::string_view label) {
  std::lock_guard guard(mutex_);
  // Counts what is in the map now: a connection still being made, or already taken out for
  // closing, is not included.
  return std::count_if(links_.begin(), links_.end(),
                       [&](const auto& entry) { return entry.second->owner == label; });
}

}  // namespace shell
