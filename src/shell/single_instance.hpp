#pragma once
// One running launcher per user. The first start listens on a Unix socket in the user's runtime
// folder; a later start connects, hands over its arguments and working folder, and ends. Only
// peers of the same user are heard.
#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace shell::single_instance {

struct HandOver {
  std::vector<std::string> args;  // program path first
  std::string cwd;
  bool operator==(const HandOver&) const = default;
};

// Framing: "QRNL1", then the argument count and each argument, then the working folder, every
// length a 32-bit big-endian number. Arguments are bytes, not necessarily UTF-8.
std::string encode(const HandOver& hand_over);
std::expected<HandOver, std::string> decode(std::string_view message);

inline constexpr std::size_t MAX_MESSAGE_BYTES = 1 << 20;
// Connections the listener serves at once. One past it, the longest connected is dropped: idle
// or stalled clients of the user never keep a second start out.
inline constexpr std::size_t MAX_CONNECTIONS = 32;
// The time one connection has to bring its whole message before it is dropped.
inline constexpr std::chrono::milliseconds CONNECTION_DEADLINE{5000};

struct ListenOptions {
  std::chrono::milliseconds deadline = CONNECTION_DEADLINE;
};

// $XDG_RUNTIME_DIR/{identifier}.sock; without a runtime folder, a private folder in the user's
// cache folder.
std::expected<std::filesystem::path, std::string> socket_path(std::string_view identifier);

using OnHandOver = std::function<void(HandOver)>;

// The primary instance's listener: it serves every connection at once, each with its deadline;
// `on_hand_over` runs on the listener's own thread, before the second start is answered.
class Listener {
 public:
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Stops listening and removes the socket file (before a restart, for example).
  void close();

 private:
  friend std::expected<std::variant<std::unique_ptr<Listener>, std::monostate>, std::string>
  acquire(const std::filesystem::path&, const HandOver&, OnHandOver, ListenOptions, int);
  struct Connection;
  Listener(int fd, std::filesystem::path path, OnHandOver on_hand_over, ListenOptions options);
  void serve();
  // Reads what has come; false once the connection is done with (delivered or refused).
  bool receive(Connection& connection);

  int fd_;
  int wake_[2] = {-1, -1};
  std::filesystem::path path_;
  OnHandOver on_hand_over_;
  ListenOptions options_;
  std::thread thread_;
  std::atomic<bool> closed_{false};
};

// The time a second start waits for the running launcher to take its hand-over.
inline constexpr std::chrono::milliseconds HAND_OVER_LIMIT{5000};

// Becomes the primary instance (a listener) or, when one is running, hands `self` over to it
// (monostate: this process should end). A hand-over stops at once, unanswered, when `stop` (a
// descriptor, -1 for none) becomes readable: the program is asked to end meanwhile.
std::expected<std::variant<std::unique_ptr<Listener>, std::monostate>, std::string> acquire(
    const std::filesystem::path& socket, const HandOver& self, OnHandOver on_hand_over,
    ListenOptions options = {}, int stop = -1);

}  // namespace shell::single_instance
