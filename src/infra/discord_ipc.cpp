/*
 * Looks for a socket that accepts a connection among the candidate paths, connects under a time
 * limit, and exchanges length-prefixed frames over it. connect_first returns an owned descriptor,
 * which the caller passes to send_frame and read_frame; both loop because a stream socket may move
 * fewer bytes than asked. Failures come back as text.
 */
#include "infra/discord_ipc.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "infra/try.hpp"

namespace infra::discord_ipc {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

void put_le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t get_le32(const unsigned char* p) {
  // Bytes 40 01 00 00 give 0x40 + (1 << 8) = 320. The top byte is made unsigned first, since
  // shifting it as an int could reach the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void set_io_limits(int fd) {
  timeval limit{};
  limit.tv_sec = IO_LIMIT.count() / 1000;
  // tv_usec takes only the part below a second: 2000 ms gives 2 s and 0 µs, while 2500 ms would
  // give 2 s and 500000 µs.
  limit.tv_usec = static_cast<suseconds_t>((IO_LIMIT.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// Connects without blocking longer than the limit; the socket is left blocking afterwards.
std::expected<infra::UniqueFd, std::string> connect_within_limit(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A path exactly as long as the array is refused too, since the terminating zero copied below
  // needs a byte.
  if (text.size() >= sizeof address.sun_path) return std::unexpected("socket path too long");
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  infra::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::unexpected(errno_text(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return std::unexpected(errno_text(errno));
    pollfd wait{fd.get(), POLLOUT, 0};
    if (::poll(&wait, 1, static_cast<int>(IO_LIMIT.count())) != 1)
      return std::unexpected("connect timed out");
    // poll also wakes when the connection attempt fails, so its outcome has to be read from
    // SO_ERROR; 0 there means connected.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) return std::unexpected(errno_text(error));
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  set_io_limits(fd.get());
  return fd;
}

// Collects pieces until `size` bytes are in. A recv of 0 means the peer closed before that; a peer
// silent past the receive limit makes recv fail, which ends the read with the system's text.
std::expected<void, std::string> read_exactly(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, out + done, size - done, 0);
    if (n == 0) return std::unexpected("connection closed");
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::vector<fs::path> candidate_socket_paths(const std::vector<fs::path>& folders) {
  std::vector<fs::path> paths;
  // Each folder yields 30 paths, ten for each of three places, all listed before those of the next
  // folder, so an earlier folder wins.
  for (const auto& folder : folders)
    for (const char* sub : {"", "app/com.discordapp.Discord", "snap.discord"})
      for (int i = 0; i <= 9; ++i)
        paths.push_back((*sub ? folder / sub : folder) / ("discord-ipc-" + std::to_string(i)));
  return paths;
}

std::expected<infra::UniqueFd, std::string> connect_first(const std::vector<fs::path>& folders) {
  std::string last = "no Discord socket found";
  for (const auto& path : candidate_socket_paths(folders)) {
    std::error_code ec;
    // Paths that are absent or not sockets are passed over without touching `last`, so the final
    // error names the last socket that failed to connect, or says that none was found.
    if (!fs::is_socket(path, ec)) continue;
    auto fd = connect_within_limit(path);
    if (fd) return fd;
    last = path.string() + ": " + fd.error();
  }
  return std::unexpected(last);
}

// Op 1 with the payload {} becomes 01 00 00 00 02 00 00 00 7b 7d. The length field is 32 bits
// wide, so the payload's size must fit in it.
std::string encode_frame(std::uint32_t op, std::string_view payload) {
  std::string out;
  out.reserve(8 + payload.size());
  put_le32(out, op);
  put_le32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::expected<void, std::string> send_frame(int fd, std::uint32_t op, std::string_view payload) {
  const std::string bytes = encode_frame(op, payload);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::expected<Frame, std::string> read_frame(int fd, std::uint32_t max_payload) {
  std::array<char, 8> header{};
  TRY(read_exactly(fd, header.data(), header.size()));
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  Frame frame{get_le32(h), {}};
  const std::uint32_t size = get_le32(h + 4);
  // Checked before the resize, so an announced length cannot make the string grow past
  // `max_payload`; a length equal to it is accepted. A refused payload stays unread in the socket,
  // so a further read would not start at a header.
  if (size > max_payload) return std::unexpected("reply too long");
  frame.payload.resize(size);
  TRY(read_exactly(fd, frame.payload.data(), size));
  return frame;
}

}  // namespace infra::discord_ipc
