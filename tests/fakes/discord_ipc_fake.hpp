#pragma once
// A Discord client stand-in: a Unix socket "discord-ipc-N" in a folder, accepting connections on
// its own thread, answering each handshake with a reply frame and recording every frame it gets.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

struct IpcFrame {
  std::uint32_t op = 0;
  std::string payload;
  int connection = 0;  // 1 for the first accepted connection, 2 for the next …
};

class DiscordIpcFake {
 public:
  // Listens at `folder`/discord-ipc-`index`.
  DiscordIpcFake(const std::filesystem::path& folder, int index);
  ~DiscordIpcFake();
  DiscordIpcFake(const DiscordIpcFake&) = delete;
  DiscordIpcFake& operator=(const DiscordIpcFake&) = delete;

  // The reply's raw bytes after a handshake (a READY frame unless changed before connecting).
  void set_handshake_reply(std::string bytes);
  // Drops every open connection, as a Discord that quit (the socket file stays, refusing).
  void close_connections();
  // Waits (bounded) until `count` frames have arrived; answers the frames seen.
  std::vector<IpcFrame> wait_frames(std::size_t count);
  std::vector<IpcFrame> frames();
  const std::filesystem::path& path() const { return path_; }

  // A READY reply as Discord sends it.
  static std::string ready_reply();
  static std::string frame_bytes(std::uint32_t op, const std::string& payload);

 private:
  void serve();
  void serve_connection(int fd, int number);

  std::filesystem::path path_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<IpcFrame> frames_;
  std::vector<int> open_;
  std::string reply_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A socket file that accepts nothing: a Discord that crashed and left its socket behind.
void make_stale_socket(const std::filesystem::path& path);

}  // namespace fakes
