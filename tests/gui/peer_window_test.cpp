// The real window's page gets a peer connection from the native side, whose libraries are
// mapped only once the page first uses it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "gui/eventually.hpp"
#include "gui/launcher_under_test.hpp"

namespace {

using gui::LauncherUnderTest;
using nlohmann::json;

// The WebRTC libraries behind the module, and the module itself, that a start must not map.
std::vector<std::string> webrtc_mappings(pid_t pid) {
  const std::string maps = fakes::read_file("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> found;
  for (const char* library :
       {"quarnel-webrtc.so", "libgstwebrtc-1.0", "libgstsdp-1.0", "libnice.so", "libgstwebrtcnice",
        "libgstsctp", "libgstdtls", "libgstsrtp"})
    if (maps.find(library) != std::string::npos) found.push_back(library);
  return found;
}

// The threads of live peer connections (GStreamer names them after their element).
int webrtc_threads(pid_t pid) {
  int count = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::error_code gone;
    if (std::filesystem::exists(task.path() / "comm", gone) &&
        fakes::read_file(task.path() / "comm").starts_with("webrtcbin"))
      ++count;
  }
  return count;
}

// Two connections of the page, signalled within it: an offer, an answer, the candidates, and
// one message over the channel.
constexpr const char* LOOPBACK_LINK = R"js(
(async () => {
  const a = new RTCPeerConnection({ iceServers: [] }), b = new RTCPeerConnection({ iceServers: [] });
  const relay = (from, to) => {
    const early = [];
    from.onicecandidate = (e) => {
      if (!e.candidate) return;
      if (to.remoteDescription) to.addIceCandidate(e.candidate); else early.push(e.candidate);
    };
    return () => early.forEach((c) => to.addIceCandidate(c));
  };
  const flushA = relay(a, b), flushB = relay(b, a);
  const channel = a.createDataChannel("qrnl", { ordered: true });
  const got = new Promise((resolve) => (b.ondatachannel = (e) => {
    e.channel.binaryType = "arraybuffer";
    e.channel.onmessage = (m) => resolve(Array.from(new Uint8Array(m.data)));
  }));
  const offer = await a.createOffer();
  await a.setLocalDescription(offer);
  await b.setRemoteDescription(offer);
  const answer = await b.createAnswer();
  await b.setLocalDescription(answer);
  await a.setRemoteDescription(answer);
  flushA();
  flushB();
  await new Promise((resolve) => (channel.readyState === "open" ? resolve() : (channel.onopen = resolve)));
  channel.send(new Uint8Array([1, 2, 3, 250]));
  const data = await got;
  const state = a.connectionState;
  a.close();
  b.close();
  done({ data, state });
})().catch((e) => done({ error: String(e) }));
)js";

TEST(PeerWindow, ThePageGetsANativePeerConnectionLoadedAtItsFirstUse) {
  // Host candidates on loopback only: nothing of the test leaves 127.0.0.1.
  setenv("QUARNEL_PEER_HOST_ADDRESSES", "127.0.0.1", 1);
  fakes::IsolatedHome home;
  LauncherUnderTest app(home.path());
  unsetenv("QUARNEL_PEER_HOST_ADDRESSES");
  ASSERT_EQ(app.run_async("done(typeof RTCPeerConnection)"), "function");
  EXPECT_EQ(webrtc_mappings(app.pid()), std::vector<std::string>{}) << "mapped at start";

  const json linked = app.run_async(LOOPBACK_LINK);
  ASSERT_FALSE(linked.contains("error")) << linked.dump();
  EXPECT_EQ(linked["data"], (json{1, 2, 3, 250}));
  EXPECT_EQ(linked["state"], "connected");
  const auto mapped = webrtc_mappings(app.pid());
  EXPECT_NE(std::find(mapped.begin(), mapped.end(), "quarnel-webrtc.so"), mapped.end());
  EXPECT_NE(std::find(mapped.begin(), mapped.end(), "libgstwebrtc-1.0"), mapped.end());
  // Closed by the page: nothing of them keeps running.
  EXPECT_TRUE(gui::eventually([&] { return webrtc_threads(app.pid()) == 0; }));

  // A connection the page leaves open ends when the page loads anew.
  ASSERT_EQ(
      app.run_async("window.kept = new RTCPeerConnection();"
                    "window.kept.createDataChannel('qrnl');"
                    "window.kept.createOffer().then((o) => window.kept.setLocalDescription(o))"
                    ".then(() => done(window.kept.signalingState), (e) => done(String(e)));"),
      "have-local-offer");
  ASSERT_GT(webrtc_threads(app.pid()), 0);
  app.run_async("setTimeout(() => location.reload(), 0); done(true);");
  EXPECT_TRUE(gui::eventually([&] { return webrtc_threads(app.pid()) == 0; }))
      << webrtc_threads(app.pid()) << " threads still run";
}

}  // namespace
