#pragma once
// The states of a data-only connection from its one transport. webrtcbin derives its ICE
// connection state from media transceivers alone, so with data channels only it stays "new"
// for ever, and its connection state passes through "new" on the way to "connected"; the
// standard rules applied to the channels' ICE and DTLS transports give the right ones.
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <optional>
#include <string>

namespace platform::peer {

struct TransportStates {
  GstWebRTCICEConnectionState ice;
  GstWebRTCDTLSTransportState dtls;
};

// The two transports under the connection's SCTP transport, each with a reference the caller
// drops; both null before a description made them.
struct Transports {
  GstWebRTCDTLSTransport* dtls = nullptr;
  GstWebRTCICETransport* ice = nullptr;
};
Transports transports_of(GstElement* webrtcbin);
void release(Transports& transports);

std::optional<TransportStates> transport_states(GstElement* webrtcbin);

// RTCPeerConnectionState of one ICE and one DTLS transport ("connecting", "connected" …).
std::string connection_state(const TransportStates& states);

}  // namespace platform::peer
