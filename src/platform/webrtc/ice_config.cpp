#include "platform/webrtc/ice_config.hpp"

#include <algorithm>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include "infra/try.hpp"
#include "platform/webrtc/gst_support.hpp"

namespace platform::peer {
namespace {

// "host:port", "[v6]:port" or "host"; nothing that could carry userinfo, a path or a query.
bool plain_host_port(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
  });
}

std::string escaped(const std::string& text) {
  gchar* out = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  std::string value = out ? out : "";
  g_free(out);
  return value;
}

// "turn:host:port?transport=udp" with its credentials as "turn://user:pass@host:port?…".
std::expected<std::string, std::string> turn_url(std::string_view url, const IceServer& server) {
  const bool tls = url.starts_with("turns:");
  std::string_view rest = url.substr(tls ? 6 : 5);
  std::string_view query;
  if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  if (!plain_host_port(rest)) return std::unexpected("invalid ICE server url: bad TURN address");
  if (!query.empty() && query != "transport=udp" && query != "transport=tcp")
    return std::unexpected("invalid ICE server url: a TURN url takes only transport=udp or tcp");
  if (server.username.empty() || server.credential.empty())
    return std::unexpected("invalid ICE server: a TURN server needs a username and a credential");
  std::string out = tls ? "turns://" : "turn://";
  out += escaped(server.username) + ":" + escaped(server.credential) + "@" + std::string(rest);
  if (!query.empty()) out += "?" + std::string(query);
  return out;
}

std::expected<void, std::string> apply_servers(GstElement* webrtcbin,
                                               const std::vector<IceServer>& servers) {
  bool have_stun = false;
  for (const auto& server : servers) {
    for (const auto& url : server.urls) {
      if (url.starts_with("stun:")) {
        std::string_view rest = std::string_view(url).substr(5);
        rest = rest.substr(0, rest.find('?'));
        if (!plain_host_port(rest))
          return std::unexpected("invalid ICE server url: bad STUN address");
        // webrtcbin holds one STUN server; the first one given serves.
        if (have_stun) continue;
        have_stun = true;
        g_object_set(webrtcbin, "stun-server", ("stun://" + std::string(rest)).c_str(), nullptr);
      } else if (url.starts_with("turn:") || url.starts_with("turns:")) {
        auto gst_url = TRY(turn_url(url, server));
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtcbin, "add-turn-server", gst_url.c_str(), &added);
        if (!added) return std::unexpected("invalid ICE server url: the TURN server was refused");
      } else {
        return std::unexpected("invalid ICE server url: only stun:, turn: and turns: are known");
      }
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> apply_configuration(GstElement* webrtcbin,
                                                     const Configuration& configuration) {
  g_object_set(webrtcbin, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  if (configuration.ice_transport_policy == IceTransportPolicy::relay)
    g_object_set(webrtcbin, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
  if (auto servers = apply_servers(webrtcbin, configuration.ice_servers); !servers) return servers;

  GstObject* ice = nullptr;
  g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
  if (!ice) return std::unexpected("GStreamer has no ICE agent (gstreamer1.0-nice is missing)");
  std::expected<void, std::string> done;
  for (const auto& address : configuration.host_addresses) {
    gboolean added = FALSE;
    g_signal_emit_by_name(ice, "add-local-ip-address", address.c_str(), &added);
    if (!added) done = std::unexpected("not a local address to gather on: " + address);
  }
  // Keep-alives that expect an answer, so a peer that vanished without closing is reported
  // failed instead of staying connected for ever.
  GObject* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent) {
    g_object_set(agent, "keepalive-conncheck", TRUE, nullptr);
    g_object_unref(agent);
  }
  gst_object_unref(ice);
  return done;
}

}  // namespace platform::peer
