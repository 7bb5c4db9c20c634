#pragma once
// Descriptions and candidates as the page hands them over: outside input, so they are checked
// for size and form before GStreamer sees them, and never logged.
#include <gst/sdp/sdp.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/peer_connection.hpp"

namespace platform::peer {

struct SdpDeleter {
  void operator()(GstSDPMessage* message) const { gst_sdp_message_free(message); }
};
using SdpMessage = std::unique_ptr<GstSDPMessage, SdpDeleter>;

struct ParsedDescription {
  SdpMessage message;
  bool offer = false;
  std::vector<std::string> mids;  // the "a=mid" of each media section, in order ("" if none)
};

// An offer or answer of data channels only.
std::expected<ParsedDescription, std::string> parse_description(const Description& description);

// The "candidate:…" text of a candidate line, checked for the form of an ICE candidate
// attribute; an empty text stays empty (the end of the candidates).
std::expected<std::string, std::string> checked_candidate(std::string_view text);

// The media section a candidate belongs to, by its index or else its mid.
std::expected<std::uint32_t, std::string> media_index(const Candidate& candidate,
                                                      const std::vector<std::string>& mids);

}  // namespace platform::peer
