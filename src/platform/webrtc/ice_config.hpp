#pragma once
// Hands a connection's configuration to webrtcbin: its ICE servers in GStreamer's url forms, the
// transport policy, the local addresses to gather on, and keep-alive checks.
#include <gst/gst.h>

#include <expected>
#include <string>

#include "platform/peer_connection.hpp"

namespace platform::peer {

std::expected<void, std::string> apply_configuration(GstElement* webrtcbin,
                                                     const Configuration& configuration);

}  // namespace platform::peer
