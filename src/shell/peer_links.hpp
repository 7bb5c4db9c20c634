#pragma once
// The peer connections of the windows: the operations a page calls ("plugin:peer|{operation}")
// and the events its connections send back to it alone. A connection belongs to the window
// that made it: another window cannot reach it, and closing or reloading the window closes it.
// A channel may carry a LAN bridge session without the page ("pipe_to_lan_bridge"): its binary
// messages then go to the session and are not sent to the window.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/peer_connection.hpp"
#include "shell/invoke_router.hpp"
#include "shell/lan_pipe.hpp"

namespace shell {

class PeerLinks {
 public:
  // Sends one event to the window `label`; may be called from any thread.
  using Emit = std::function<void(const std::string& label, std::string_view event,
                                  std::string payload_json)>;
  using Factory =
      std::function<std::expected<std::unique_ptr<platform::peer::PeerConnection>, std::string>(
          const platform::peer::Configuration&, std::shared_ptr<platform::peer::Events>)>;

  explicit PeerLinks(Emit emit, Factory factory = platform::peer::create_peer_connection);
  ~PeerLinks();

  // The operations, without the "plugin:peer|" prefix.
  static const std::vector<std::string_view>& operations();

  // Runs `operation` for the window `label`; the answer may come from another thread.
  void call(const std::string& label, std::string_view operation, const nlohmann::json& args,
            Reply reply);

  // Closes every connection of the window (it closed, or its page is loading anew).
  void close_owned_by(std::string_view label);
  void close_all();
  std::size_t count_owned_by(std::string_view label);

 private:
  struct Link {
    std::string owner;
    std::uint64_t id = 0;
    std::unique_ptr<platform::peer::PeerConnection> connection;
  };
  using LinkPtr = std::shared_ptr<Link>;

  // The channel carries the LAN bridge session `sessionId` natively from now on.
  CallResult pipe(const LinkPtr& link, std::uint64_t id, std::uint32_t channel,
                  const nlohmann::json& args);

  CallResult create(const std::string& label, const nlohmann::json& args);
  // The connection named in the arguments, if the window owns it.
  std::expected<LinkPtr, std::string> find(const std::string& label, const nlohmann::json& args);
  std::vector<LinkPtr> take_where(const std::function<bool(const Link&)>& match);

  Emit emit_;
  Factory factory_;
  std::shared_ptr<LanPipeTable> pipes_;
  std::mutex mutex_;
  std::map<std::uint64_t, LinkPtr> links_;
  std::uint64_t next_id_ = 1;
};

}  // namespace shell
