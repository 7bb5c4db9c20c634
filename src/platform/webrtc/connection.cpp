// One peer connection on GStreamer's webrtcbin, built as the module that webrtc_module.hpp
// describes: data channels only, in a pipeline of its own.
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "infra/try.hpp"
#include "platform/webrtc/channels.hpp"
#include "platform/webrtc/gst_support.hpp"
#include "platform/webrtc/ice_config.hpp"
#include "platform/webrtc/session_input.hpp"
#include "platform/webrtc/transport_states.hpp"
#include "platform/webrtc_module.hpp"

namespace platform::peer {
namespace {

// How long a closing connection lets its channels tell the other side before it goes away.
constexpr auto CLOSE_GRACE = std::chrono::milliseconds(1000);

// What the element's signal handlers share with the connection.
struct Core {
  // An owned reference, dropped in the destructor. The webrtcbin below is borrowed: the pipeline
  // holds it once it was added there.
  GstElement* pipeline = nullptr;
  GstElement* webrtcbin = nullptr;
  std::shared_ptr<EventGate> gate;
  std::shared_ptr<Channels> channels;
  std::mutex mutex;
  // Both lists are indexed by media line, so entry 0 is the mid of the first one. They are guarded
  // by `mutex`, as are the flags and the last reported states below.
  std::vector<std::string> local_mids;
  std::vector<std::string> remote_mids;
  bool have_remote = false;
  bool gathered_candidate = false;
  bool gathering_complete = false;
  // No local candidate was found, so no pair can ever form: reported as an ICE failure, which
  // ICE itself never reaches without candidates.
  bool no_route = false;
  bool failed = false;  // the pipeline reported an error
  bool watching_transports = false;
  States reported;

  // States are read and reported on a thread of the connection's own: GStreamer's handlers run
  // with its locks held, and reading the element from them can deadlock.
  std::mutex report_mutex;
  std::condition_variable report_wake;
  bool dirty = false;
  bool stopping = false;
  std::thread reporter;

  // The reporter is joined before the pipeline is released, since it reads webrtcbin and the
  // members through a raw pointer.
  ~Core() {
    {
      std::lock_guard guard(report_mutex);
      stopping = true;
    }
    report_wake.notify_one();
    // Not joinable when make_connection() gave up before starting the thread.
    if (reporter.joinable()) reporter.join();
    if (pipeline) gst_object_unref(pipeline);
  }

  // Cheap enough for a signal handler: it sets a flag and wakes the reporter without reading the
  // element. Several changes before the reporter wakes collapse into one pass.
  void states_changed() {
    {
      std::lock_guard guard(report_mutex);
      dirty = true;
    }
    report_wake.notify_one();
  }

  // The reporter's loop: each pass reports the states if they changed, and the first pass that
  // sees gathering complete also sends the end-of-candidates event and looks for a missing route.
  void run_reporter() {
    for (;;) {
      {
        std::unique_lock lock(report_mutex);
        report_wake.wait(lock, [&] { return dirty || stopping; });
        if (stopping) return;
        // Cleared before the states are read, so a change that arrives during the reading sets it
        // again and causes another pass.
        dirty = false;
      }
      // Read ahead of report_states(), so the report that precedes the end-of-candidates event was
      // made after gathering had completed.
      GstWebRTCICEGatheringState gathering;
      g_object_get(webrtcbin, "ice-gathering-state", &gathering, nullptr);
      report_states();
      if (gathering != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) continue;
      bool first = false;
      {
        std::lock_guard guard(mutex);
        // The exchange returns the old value, so only one pass finds it false and the null
        // candidate goes out once.
        first = !std::exchange(gathering_complete, true);
      }
      if (!first) continue;
      gate->pass([](Events& events) { events.candidate(std::nullopt); });
      check_route();
    }
  }

  // Builds the states from the element, then lets the transports and our own failure flags
  // override them. The element is read without `mutex` held: signal handlers take that mutex while
  // GStreamer may hold its locks, and the opposite order here could deadlock.
  States read_states() {
    GstWebRTCPeerConnectionState connection;
    GstWebRTCICEConnectionState ice;
    GstWebRTCICEGatheringState gathering;
    GstWebRTCSignalingState signaling;
    g_object_get(webrtcbin, "connection-state", &connection, "ice-connection-state", &ice,
                 "ice-gathering-state", &gathering, "signaling-state", &signaling, nullptr);
    States states{gst::enum_nick(GST_TYPE_WEBRTC_PEER_CONNECTION_STATE, connection),
                  gst::enum_nick(GST_TYPE_WEBRTC_ICE_CONNECTION_STATE, ice),
                  gst::enum_nick(GST_TYPE_WEBRTC_ICE_GATHERING_STATE, gathering),
                  gst::enum_nick(GST_TYPE_WEBRTC_SIGNALING_STATE, signaling)};
    // Once transports exist, their states replace the element's own for ICE and for the
    // connection; gathering and signaling still come from the element.
    if (const auto transport = transport_states(webrtcbin)) {
      states.ice_connection = gst::enum_nick(GST_TYPE_WEBRTC_ICE_CONNECTION_STATE, transport->ice);
      states.connection = connection_state(*transport);
    }
    std::lock_guard guard(mutex);
    // Applied last so that a failure wins over whatever was read. A pipeline error fails the
    // connection alone, a missing route fails ICE as well.
    if (no_route || failed) {
      states.connection = "failed";
      if (no_route) states.ice_connection = "failed";
    }
    return states;
  }

  // Reports the states when they changed since the last report.
  void report_states() {
    const States now = read_states();
    {
      // The reporter and the callbacks of set_description() both come here, so comparing and
      // storing happen under one lock; the event follows after it is released.
      std::lock_guard guard(mutex);
      if (now == reported) return;
      reported = now;
    }
    gate->pass([&](Events& events) { events.states(now); });
  }

  // Runs when gathering completes and after each successful description, since either may come
  // last. If gathering ends without a candidate before the remote description is set, the first
  // call finds have_remote false and returns; the call after the description then declares the
  // failure.
  void check_route() {
    {
      std::lock_guard guard(mutex);
      if (no_route || !have_remote || !gathering_complete || gathered_candidate) return;
      no_route = true;
    }
    report_states();
  }
};

using CoreRef = std::weak_ptr<Core>;

// Locks the weak reference for the length of `act`, and skips it when the connection is already
// gone.
template <class F>
void with_core(gpointer data, F&& act) {
  if (auto core = static_cast<CoreRef*>(data)->lock()) act(*core);
}

void on_candidate(GstElement*, guint mline, gchar* text, gpointer data) {
  with_core(data, [&](Core& core) {
    Candidate candidate{text ? text : "", std::nullopt, mline};
    // Strips the SDP attribute prefix, so "a=candidate:1 ..." is passed on as "candidate:1 ...".
    if (candidate.candidate.starts_with("a=")) candidate.candidate.erase(0, 2);
    {
      std::lock_guard guard(core.mutex);
      core.gathered_candidate = true;
      // A line beyond the known mids, or one with an empty mid, leaves sdp_mid unset; the line
      // index still identifies the media section.
      if (mline < core.local_mids.size() && !core.local_mids[mline].empty())
        candidate.sdp_mid = core.local_mids[mline];
    }
    core.gate->pass([&](Events& events) { events.candidate(candidate); });
  });
}

void on_state(GObject*, GParamSpec*, gpointer data) {
  with_core(data, [](Core& core) { core.states_changed(); });
}

void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
  with_core(data, [&](Core& core) {
    // The signal only lends the channel, while adopt() takes over a reference, so one is added
    // here for the table to drop later.
    core.channels->adopt(static_cast<GstWebRTCDataChannel*>(g_object_ref(channel)), true);
  });
}

// Nobody reads the pipeline's bus, so its messages are dropped here instead of piling up; an
// error of the transport fails the connection.
GstBusSyncReply on_bus(GstBus*, GstMessage* message, gpointer data) {
  // A sync handler runs on the thread that posted the message, so it only marks the failure and
  // leaves the reading to the reporter.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    with_core(data, [](Core& core) {
      {
        std::lock_guard guard(core.mutex);
        core.failed = true;
      }
      core.states_changed();
    });
  }
  // A dropped message is the handler's to release; kept, it would hold its element for ever.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// The handler's data is a weak reference, freed with the closure. A strong one would form a cycle,
// from Core to pipeline to element to closure and back, and Core would never be destroyed.
void connect(gpointer instance, const char* signal, GCallback handler,
             const std::shared_ptr<Core>& core) {
  g_signal_connect_data(
      instance, signal, handler, new CoreRef(core),
      [](gpointer data, GClosure*) { delete static_cast<CoreRef*>(data); }, GConnectFlags(0));
}

// The transports exist once a description made them; their state changes are the connection's.
void watch_transports(const std::shared_ptr<Core>& core) {
  {
    std::lock_guard guard(core->mutex);
    if (core->watching_transports) return;
  }
  Transports transports = transports_of(core->webrtcbin);
  // No transport yet, so the flag stays false and the next description tries again.
  if (!transports.ice) return;
  {
    std::lock_guard guard(core->mutex);
    // Two callbacks may both have passed the first check; the exchange lets one connect the
    // handlers, and the other just releases its references.
    if (std::exchange(core->watching_transports, true)) return release(transports);
  }
  connect(transports.ice, "notify::state", G_CALLBACK(on_state), core);
  connect(transports.dtls, "notify::state", G_CALLBACK(on_state), core);
  release(transports);
}

std::expected<void, std::string> initialise() {
  // GStreamer is initialised by the first caller and the outcome is kept, so after a failure each
  // later connection gets the same error without another attempt.
  static const std::expected<void, std::string> done = []() -> std::expected<void, std::string> {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
      return std::unexpected("GStreamer: " + gst::take_message(error));
    return {};
  }();
  return done;
}

// The new description takes ownership of the SDP message, hence release(); `parsed` is used up by
// the call.
GstWebRTCSessionDescription* to_gst(ParsedDescription parsed) {
  return gst_webrtc_session_description_new(
      parsed.offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER,
      parsed.message.release());
}

// The caller's side of a connection. Methods check `closed_` before they touch the element, and
// asynchronous ones then answer with an error right away. The state itself lives in Core, which
// may outlast this object while the closing thread finishes.
class GstPeerConnection final : public PeerConnection {
 public:
  explicit GstPeerConnection(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  ~GstPeerConnection() override { close(); }

  void create_offer(Answer<Description> answer) override {
    if (closed_) return answer(std::unexpected(closed_message()));
    create("create-offer", "offer", answer);
  }
  void create_answer(Answer<Description> answer) override {
    if (closed_) return answer(std::unexpected(closed_message()));
    create("create-answer", "answer", answer);
  }

  void set_local_description(Description description, Answer<States> answer) override {
    set_description("set-local-description", std::move(description), false, answer);
  }
  void set_remote_description(Description description, Answer<States> answer) override {
    set_description("set-remote-description", std::move(description), true, answer);
  }

  std::expected<void, std::string> add_ice_candidate(const Candidate& candidate) override {
    if (closed_) return std::unexpected(closed_message());
    auto text = TRY(checked_candidate(candidate.candidate));
    std::uint32_t index = 0;
    {
      std::lock_guard guard(core_->mutex);
      // The mids that media_index() searches are stored only when a remote description succeeds,
      // so an earlier candidate has nothing to be matched with.
      if (!core_->have_remote)
        return std::unexpected("a candidate cannot be added before the remote description");
      auto found = TRY(media_index(candidate, core_->remote_mids));
      index = found;
    }
    // An empty text tells the agent that the other side has no more candidates.
    g_signal_emit_by_name(core_->webrtcbin, "add-ice-candidate", guint(index),
                          text.empty() ? nullptr : text.c_str());
    return {};
  }

  States states() override {
    // Fixed values in the order connection, ICE, gathering, signaling; the element is no longer
    // read, as its pipeline may be shutting down.
    if (closed_) return {"closed", "closed", "complete", "closed"};
    return core_->read_states();
  }

  // Walks from the SCTP transport over DTLS to the ICE transport and its stream, then asks the ICE
  // agent for the pair in use. A link that does not exist yet gives a pair with empty fields, not
  // an error.
  std::expected<SelectedPair, std::string> selected_pair() override {
    if (closed_) return std::unexpected(closed_message());
    GstWebRTCSCTPTransport* sctp = nullptr;
    g_object_get(core_->webrtcbin, "sctp-transport", &sctp, nullptr);
    if (!sctp) return SelectedPair{};
    GstWebRTCDTLSTransport* dtls = nullptr;
    g_object_get(sctp, "transport", &dtls, nullptr);
    GstWebRTCICETransport* transport = nullptr;
    if (dtls) g_object_get(dtls, "transport", &transport, nullptr);
    GstWebRTCICEStream* stream = nullptr;
    if (transport) g_object_get(transport, "stream", &stream, nullptr);
    GstWebRTCICE* ice = nullptr;
    g_object_get(core_->webrtcbin, "ice-agent", &ice, nullptr);
    SelectedPair pair;
    GstWebRTCICECandidateStats *local = nullptr, *remote = nullptr;
    if (ice && stream && gst_webrtc_ice_get_selected_pair(ice, stream, &local, &remote)) {
      pair.local_candidate_type = local && local->type ? local->type : "";
      pair.remote_candidate_type = remote && remote->type ? remote->type : "";
      pair.protocol = local && local->proto ? local->proto : "";
    }
    // The stats are plain structures with their own free function, unlike the objects below, for
    // which each property read returned a new reference.
    if (local) gst_webrtc_ice_candidate_stats_free(local);
    if (remote) gst_webrtc_ice_candidate_stats_free(remote);
    for (gpointer object : {static_cast<gpointer>(ice), static_cast<gpointer>(stream),
                            static_cast<gpointer>(transport), static_cast<gpointer>(dtls),
                            static_cast<gpointer>(sctp)})
      if (object) gst_object_unref(object);
    return pair;
  }

  std::expected<ChannelId, std::string> create_data_channel(std::string_view label) override {
    if (closed_) return std::unexpected(closed_message());
    // Counted in bytes, not characters, and a label of exactly the limit passes.
    if (label.size() > MAX_LABEL_BYTES)
      return std::unexpected("a data channel label is at most " + std::to_string(MAX_LABEL_BYTES) +
                             " bytes");
    const std::string name(label);
    GstStructure* options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(core_->webrtcbin, "create-data-channel", name.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel) return std::unexpected("the data channel cannot be created");
    // The signal returned a reference of our own, so it goes to adopt() without another one. No
    // data_channel event is sent, since the caller learns the id from the result.
    return core_->channels->adopt(channel, false);
  }

  std::expected<std::uint64_t, std::string> send(ChannelId id, std::string_view data,
                                                 bool binary) override {
    if (closed_) return std::unexpected(closed_message());
    return core_->channels->send(id, data, binary);
  }
  std::expected<std::uint64_t, std::string> buffered_amount(ChannelId id) override {
    if (closed_) return std::unexpected(closed_message());
    return core_->channels->buffered_amount(id);
  }
  std::expected<void, std::string> set_buffered_amount_low_threshold(
      ChannelId id, std::uint64_t threshold) override {
    if (closed_) return std::unexpected(closed_message());
    return core_->channels->set_low_threshold(id, threshold);
  }
  std::expected<void, std::string> close_channel(ChannelId id) override {
    if (closed_) return std::unexpected(closed_message());
    return core_->channels->close(id);
  }

  void close() override {
    // Only the first call goes on; the destructor calls this too, so an explicit close followed by
    // destruction shuts down once.
    if (closed_.exchange(true)) return;
    std::shared_ptr<Core> core = core_;
    // Shut before the channels are closed, so the closing they cause is not reported to the
    // receiver.
    core->gate->shut();
    // Starts the closing of the channels; the thread below waits for it to finish.
    core->channels->close_all();
    // The channels' closing handshake needs the running pipeline; it ends off the caller's
    // thread, which may be the window's.
    std::thread([core] {
      const auto until = std::chrono::steady_clock::now() + CLOSE_GRACE;
      // Looks every 10 ms and stops as soon as all channels are closed, or after the 1000 ms of
      // CLOSE_GRACE if the other side does not respond.
      while (!core->channels->all_closed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // GStreamer requires an element to be in the NULL state before its last reference goes, and
      // that may happen as soon as this thread ends.
      gst_element_set_state(core->pipeline, GST_STATE_NULL);
    }).detach();
  }

 private:
  // `field` is both the name of the value in the reply and the type of the resulting description.
  // The promise keeps the bare pointer, so it must be a string that lives on, such as the literals
  // passed above.
  void create(const char* action, const char* field, Answer<Description> answer) {
    GstPromise* promise = gst::promise([answer, field](const GstStructure* reply) {
      if (auto error = gst::reply_error(reply)) return answer(std::unexpected(*error));
      GstWebRTCSessionDescription* description = nullptr;
      // The structure hands out a copy of the description, which is freed below once its text was
      // taken.
      gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
      if (!description) return answer(std::unexpected(std::string("no ") + field + " was made"));
      gchar* text = gst_sdp_message_as_text(description->sdp);
      Description out{field, text ? text : ""};
      g_free(text);
      gst_webrtc_session_description_free(description);
      answer(std::move(out));
    });
    g_signal_emit_by_name(core_->webrtcbin, action, nullptr, promise);
    gst_promise_unref(promise);
  }

  // Parses first, so malformed text is answered at once and never reaches the element. The rest
  // happens in the promise's callback, which records the outcome, reports changed states and then
  // answers with them.
  void set_description(const char* action, Description description, bool remote,
                       Answer<States> answer) {
    if (closed_) return answer(std::unexpected(closed_message()));
    auto parsed = parse_description(description);
    if (!parsed) return answer(std::unexpected(parsed.error()));
    // Copied out because `parsed` is moved into the GStreamer description further down, while the
    // callback needs the mids later.
    std::vector<std::string> mids = parsed->mids;
    // Weak, so an unanswered promise does not keep the connection alive.
    std::weak_ptr<Core> weak = core_;
    if (!remote) {
      // Known before gathering starts, so every local candidate can name its mid.
      std::lock_guard guard(core_->mutex);
      core_->local_mids = mids;
    }
    GstPromise* promise = gst::promise([answer, weak, remote, mids](const GstStructure* reply) {
      auto core = weak.lock();
      if (!core) return answer(std::unexpected(std::string("the connection is closed")));
      if (auto error = gst::reply_error(reply))
        return answer(std::unexpected(
            (remote ? "set remote description: " : "set local description: ") + *error));
      // Stored only after success: a rejected remote description must not open the way for
      // candidates. The local mids are set earlier, because gathering can begin before this
      // callback runs.
      if (remote) {
        std::lock_guard guard(core->mutex);
        core->remote_mids = mids;
        core->have_remote = true;
      }
      // Watching starts before the report: later transport changes then wake the reporter, and the
      // report below covers those that came before.
      watch_transports(core);
      core->check_route();
      core->report_states();
      answer(core->read_states());
    });
    GstWebRTCSessionDescription* gst_description = to_gst(std::move(*parsed));
    g_signal_emit_by_name(core_->webrtcbin, action, gst_description, promise);
    gst_webrtc_session_description_free(gst_description);
    gst_promise_unref(promise);
  }

  static std::string closed_message() { return "the peer connection is closed"; }

  std::shared_ptr<Core> core_;
  std::atomic<bool> closed_ = false;
};

// Builds the connection in a fixed order: element, configuration, handlers, reporter, and only
// then the PLAYING state, so no signal is raised before something listens. On an early return
// Core's destructor releases what was made so far.
std::expected<std::unique_ptr<PeerConnection>, std::string> make_connection(
    const Configuration& configuration, std::shared_ptr<Events> events) {
  TRY(initialise());
  auto core = std::make_shared<Core>();
  core->gate = std::make_shared<EventGate>(std::move(events));
  core->channels = std::make_shared<Channels>(core->gate);
  // A new pipeline has a floating reference; sinking it makes it ours, to match the unref in
  // Core's destructor.
  core->pipeline = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
  core->webrtcbin = gst_element_factory_make("webrtcbin", nullptr);
  if (!core->webrtcbin)
    return std::unexpected("GStreamer has no webrtcbin (gstreamer1.0-plugins-bad is missing)");
  gst_bin_add(GST_BIN(core->pipeline), core->webrtcbin);
  TRY(apply_configuration(core->webrtcbin, configuration));

  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(core->pipeline));
  gst_bus_set_sync_handler(bus, on_bus, new CoreRef(core),
                           [](gpointer data) { delete static_cast<CoreRef*>(data); });
  gst_object_unref(bus);
  connect(core->webrtcbin, "on-ice-candidate", G_CALLBACK(on_candidate), core);
  connect(core->webrtcbin, "on-data-channel", G_CALLBACK(on_data_channel), core);
  connect(core->webrtcbin, "notify::connection-state", G_CALLBACK(on_state), core);
  connect(core->webrtcbin, "notify::ice-connection-state", G_CALLBACK(on_state), core);
  connect(core->webrtcbin, "notify::signaling-state", G_CALLBACK(on_state), core);
  connect(core->webrtcbin, "notify::ice-gathering-state", G_CALLBACK(on_state), core);
  // A raw pointer on purpose: a shared one held by the thread would keep Core alive, and the
  // destructor that stops the thread would never run.
  core->reporter = std::thread([raw = core.get()] { raw->run_reporter(); });
  if (gst_element_set_state(core->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return std::unexpected("the WebRTC pipeline does not start");
  return std::make_unique<GstPeerConnection>(std::move(core));
}

}  // namespace
}  // namespace platform::peer

// Exported under its plain C name so it can be looked up in the loaded module. Success and failure
// both arrive through `out`, whose earlier value is overwritten.
extern "C" __attribute__((visibility("default"))) void quarnel_create_peer_connection(
    const platform::peer::Configuration& configuration,
    std::shared_ptr<platform::peer::Events> events,
    std::expected<std::unique_ptr<platform::peer::PeerConnection>, std::string>& out) {
  out = platform::peer::make_connection(configuration, std::move(events));
}
