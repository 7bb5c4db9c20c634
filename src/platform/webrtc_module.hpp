#pragma once
// Peer connections live in a module of their own, loaded at their first use: GStreamer's WebRTC,
// SDP, ICE, SCTP and DTLS libraries are more than a dozen that every start of the program would
// otherwise map, though most runs never open a peer link.
#include <expected>
#include <memory>
#include <string>

#include "platform/peer_connection.hpp"

namespace platform::peer {

// The module's file name; it lies beside the executable.
inline constexpr const char* WEBRTC_MODULE = "quarnel-webrtc.so";

// Its one entry point, looked up by this name: makes one connection into `out`.
inline constexpr const char* WEBRTC_ENTRY = "quarnel_create_peer_connection";
using WebrtcEntry = void (*)(const Configuration& configuration, std::shared_ptr<Events> events,
                             std::expected<std::unique_ptr<PeerConnection>, std::string>& out);

}  // namespace platform::peer
