#include "platform/webrtc/session_input.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform::peer {
namespace {

bool printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool digits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end == at) return {};  // two blanks in a row
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

std::expected<ParsedDescription, std::string> parse_description(const Description& description) {
  ParsedDescription parsed;
  if (description.type == "offer")
    parsed.offer = true;
  else if (description.type != "answer")
    return std::unexpected("invalid session description: the type must be offer or answer");
  const std::string& sdp = description.sdp;
  if (sdp.empty()) return std::unexpected("invalid session description: the SDP is empty");
  if (sdp.size() > MAX_SDP_BYTES)
    return std::unexpected("invalid session description: the SDP is longer than " +
                           std::to_string(MAX_SDP_BYTES) + " bytes");
  if (std::memchr(sdp.data(), '\0', sdp.size()))
    return std::unexpected("invalid session description: the SDP holds a NUL byte");
  if (!sdp.starts_with("v=0"))
    return std::unexpected("invalid session description: the SDP does not start with v=0");
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK || !message)
    return std::unexpected("invalid session description: the SDP cannot be read");
  parsed.message.reset(message);
  const guint count = gst_sdp_message_medias_len(message);
  if (count == 0) return std::unexpected("invalid session description: it has no media section");
  for (guint i = 0; i < count; ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, i);
    const char* kind = gst_sdp_media_get_media(media);
    if (!kind || std::strcmp(kind, "application") != 0)
      return std::unexpected("invalid session description: only data channels are supported");
    const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
    parsed.mids.emplace_back(mid ? mid : "");
  }
  return parsed;
}

std::expected<std::string, std::string> checked_candidate(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > MAX_CANDIDATE_BYTES)
    return std::unexpected("invalid ICE candidate: longer than " +
                           std::to_string(MAX_CANDIDATE_BYTES) + " bytes");
  if (text.starts_with("a=")) text.remove_prefix(2);
  if (!text.starts_with("candidate:"))
    return std::unexpected("invalid ICE candidate: it does not start with candidate:");
  if (!printable(text)) return std::unexpected("invalid ICE candidate: it holds control bytes");
  // candidate:foundation component transport priority address port typ type [name value]…
  const auto parts = words(text.substr(10));
  const bool ok =
      parts.size() >= 8 && parts.size() % 2 == 0 && parts[0].size() <= 32 && digits(parts[1], 3) &&
      (equal_ignoring_case(parts[2], "udp") || equal_ignoring_case(parts[2], "tcp")) &&
      digits(parts[3], 10) && !parts[4].empty() && digits(parts[5], 5) && parts[6] == "typ";
  if (!ok)
    return std::unexpected("invalid ICE candidate: not of the form of a candidate attribute");
  unsigned port = 0;
  std::from_chars(parts[5].data(), parts[5].data() + parts[5].size(), port);
  const std::string_view type = parts[7];
  if (port > 65535 || (type != "host" && type != "srflx" && type != "prflx" && type != "relay"))
    return std::unexpected("invalid ICE candidate: not of the form of a candidate attribute");
  return std::string(text);
}

std::expected<std::uint32_t, std::string> media_index(const Candidate& candidate,
                                                      const std::vector<std::string>& mids) {
  if (candidate.sdp_m_line_index) {
    if (*candidate.sdp_m_line_index >= mids.size())
      return std::unexpected("invalid ICE candidate: no media section has its index");
    return *candidate.sdp_m_line_index;
  }
  if (!candidate.sdp_mid)
    return std::unexpected("invalid ICE candidate: it names neither a mid nor a media index");
  const auto it = std::find(mids.begin(), mids.end(), *candidate.sdp_mid);
  if (it == mids.end())
    return std::unexpected("invalid ICE candidate: no media section has its mid");
  return static_cast<std::uint32_t>(it - mids.begin());
}

}  // namespace platform::peer
