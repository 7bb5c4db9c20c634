// Finds the WebRTC module beside the executable and makes connections through it.
#include "infra/try.hpp"
#include "platform/module_loader.hpp"
#include "platform/webrtc_module.hpp"

namespace platform::peer {
namespace {

// Loaded once; the connections it made keep their code mapped for the process's life.
std::expected<WebrtcEntry, std::string> load_entry() {
  auto entry = TRY(load_module_entry("peer connections", WEBRTC_MODULE, WEBRTC_ENTRY));
  return reinterpret_cast<WebrtcEntry>(entry);
}

}  // namespace

std::expected<std::unique_ptr<PeerConnection>, std::string> create_peer_connection(
    const Configuration& configuration, std::shared_ptr<Events> events) {
  static const std::expected<WebrtcEntry, std::string> entry = load_entry();
  const WebrtcEntry make = TRY(entry);
  std::expected<std::unique_ptr<PeerConnection>, std::string> out =
      std::unexpected(std::string("peer connections: the module answered nothing"));
  make(configuration, std::move(events), out);
  return out;
}

}  // namespace platform::peer
