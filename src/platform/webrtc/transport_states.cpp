#include "platform/webrtc/transport_states.hpp"

namespace platform::peer {

Transports transports_of(GstElement* webrtcbin) {
  Transports out;
  GstWebRTCSCTPTransport* sctp = nullptr;
  g_object_get(webrtcbin, "sctp-transport", &sctp, nullptr);
  if (!sctp) return out;
  g_object_get(sctp, "transport", &out.dtls, nullptr);
  if (out.dtls) g_object_get(out.dtls, "transport", &out.ice, nullptr);
  gst_object_unref(sctp);
  if (!out.ice) release(out);
  return out;
}

void release(Transports& transports) {
  if (transports.ice) gst_object_unref(transports.ice);
  if (transports.dtls) gst_object_unref(transports.dtls);
  transports = {};
}

std::optional<TransportStates> transport_states(GstElement* webrtcbin) {
  Transports transports = transports_of(webrtcbin);
  if (!transports.ice) return std::nullopt;
  TransportStates states{};
  g_object_get(transports.ice, "state", &states.ice, nullptr);
  g_object_get(transports.dtls, "state", &states.dtls, nullptr);
  release(transports);
  return states;
}

std::string connection_state(const TransportStates& s) {
  using Ice = GstWebRTCICEConnectionState;
  const Ice ice = s.ice;
  const auto dtls = s.dtls;
  if (ice == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED ||
      dtls == GST_WEBRTC_DTLS_TRANSPORT_STATE_FAILED)
    return "failed";
  if (ice == GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED) return "disconnected";
  const bool ice_idle =
      ice == GST_WEBRTC_ICE_CONNECTION_STATE_NEW || ice == GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED;
  const bool dtls_idle =
      dtls == GST_WEBRTC_DTLS_TRANSPORT_STATE_NEW || dtls == GST_WEBRTC_DTLS_TRANSPORT_STATE_CLOSED;
  if (ice_idle && dtls_idle) return "new";
  const bool ice_up = ice == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED ||
                      ice == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED;
  if (ice_up && dtls == GST_WEBRTC_DTLS_TRANSPORT_STATE_CONNECTED) return "connected";
  return "connecting";
}

}  // namespace platform::peer
