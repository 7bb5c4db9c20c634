/*
 * Listens on a Unix socket with one accepting thread and a further thread for each connection,
 * which cuts the byte stream into frames: a 4-byte little-endian op, a 4-byte length and the
 * payload. Frames of all connections go into one list under the mutex, and waiters are woken
 * through the condition variable. A frame with op 0 counts as the handshake and is answered with
 * the current reply; others are only recorded.
 */
#include "fakes/discord_ipc_fake.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace fakes {

namespace {

sockaddr_un ipc_fake_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the last byte is held back, so the path stays null-terminated; a
  // longer one is cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A stream may deliver fewer bytes than asked, hence the loop. False means the stream ended or
// failed, even after some bytes; a size of 0 succeeds without reading, which lets empty payloads
// through.
bool ipc_fake_read(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, out + done, size - done, 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint32_t ipc_fake_le32(const char* p) {
  // Read as unsigned, since a plain char above 0x7f could sign-extend into the higher bytes. The
  // bytes 2c 01 00 00 give 300.
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

DiscordIpcFake::DiscordIpcFake(const std::filesystem::path& folder, int index)
    : path_(folder / ("discord-ipc-" + std::to_string(index))), reply_(ready_reply()) {
  std::filesystem::create_directories(folder);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = ipc_fake_address(path_);
  ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::listen(listener_, 8);
  // The socket is already listening here, so a client can connect as soon as the constructor
  // returns.
  acceptor_ = std::thread([this] { serve(); });
}

DiscordIpcFake::~DiscordIpcFake() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  close_connections();
  // Joined before the others because the acceptor is what adds to threads_; after this the list no
  // longer changes.
  acceptor_.join();
  for (auto& t : threads_) t.join();
  ::close(listener_);
}

void DiscordIpcFake::set_handshake_reply(std::string bytes) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(bytes);
}

void DiscordIpcFake::close_connections() {
  std::lock_guard lock(mutex_);
  // Only shut down, not closed: the connection's thread owns the descriptor, sees its read end and
  // closes it.
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

std::vector<IpcFrame> DiscordIpcFake::wait_frames(std::size_t count) {
  std::unique_lock lock(mutex_);
  // On timeout the frames so far are returned, so callers have to check the size.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_.size() >= count; });
  return frames_;
}

std::vector<IpcFrame> DiscordIpcFake::frames() {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::string DiscordIpcFake::frame_bytes(std::uint32_t op, const std::string& payload) {
  std::string out;
  // Op 1 with a 300-byte payload starts with 01 00 00 00 2c 01 00 00.
  for (std::uint32_t v : {op, static_cast<std::uint32_t>(payload.size())})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out + payload;
}

std::string DiscordIpcFake::ready_reply() {
  return frame_bytes(1, R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY","nonce":null})");
}

void DiscordIpcFake::serve() {
  int number = 0;
  while (!stopping_) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Held until the thread is stored, so the descriptor is listed before that thread can erase
    // it.
    std::lock_guard lock(mutex_);
    open_.push_back(fd);
    threads_.emplace_back([this, fd, n = ++number] { serve_connection(fd, n); });
  }
}

void DiscordIpcFake::serve_connection(int fd, int number) {
  char header[8];
  while (ipc_fake_read(fd, header, sizeof header)) {
    IpcFrame frame{ipc_fake_le32(header), std::string(ipc_fake_le32(header + 4), '\0'), number};
    if (!ipc_fake_read(fd, frame.payload.data(), frame.payload.size())) break;
    std::string reply;
    {
      std::lock_guard lock(mutex_);
      frames_.push_back(frame);
      // Copied under the lock and sent after it, so a slow client holds up nobody else. An empty
      // reply leaves the handshake unanswered.
      if (frame.op == 0) reply = reply_;
    }
    changed_.notify_all();
    if (!reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  {
    // Unlisted before closing, so close_connections cannot hit a descriptor number the system has
    // reused.
    std::lock_guard lock(mutex_);
    std::erase(open_, fd);
  }
  ::close(fd);
}

void make_stale_socket(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = ipc_fake_address(path);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);  // bound, never listening: connecting is refused
}

}  // namespace fakes
