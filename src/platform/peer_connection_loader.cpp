// Finds the WebRTC module beside the executable and makes connections through it.
#include "platform/module_loader.hpp"
#include "platform/webrtc_module.hpp"

namespace platform::peer {
namespace {

// Loaded once; the connections it made keep their code mapped for the process's life.
std::expected<WebrtcEntry, std::string> load_entry() {
  auto entry = load_module_entry("peer connections", WEBRTC_MODULE, WEBRTC_ENTRY);
  if (!entry) return std::unexpected(entry.error());
  return reinterpret_cast<WebrtcEntry>(*entry);
}

}  // namespace

std::expected<std::unique_ptr<PeerConnection>, std::string> create_peer_connection(
    const Configuration& configuration, std::shared_ptr<Events> events) {
  static const std::expected<WebrtcEntry, std::string> entry = load_entry();
  if (!entry) return std::unexpected(entry.error());
  std::expected<std::unique_ptr<PeerConnection>, std::string> out =
      std::unexpected(std::string("peer connections: the module answered nothing"));
  (*entry)(configuration, std::move(events), out);
  return out;
}

}  // namespace platform::peer
