#pragma once
// Plain loopback TCP for tests: a listener on 127.0.0.1 with a free port, clients, and blocking
// reads and writes. Every blocking call gives up after a generous limit, so a fault shows as a
// failed test instead of a hung one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fakes {

class TcpSocket {
 public:
  explicit TcpSocket(int fd = -1) : fd_(fd) {}
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  ~TcpSocket();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The port of this side of the connection.
  std::uint16_t local_port() const;

  bool send_all(std::string_view bytes) const;
  // Exactly `size` bytes, or none when the connection ends or fails first.
  std::optional<std::string> read_exactly(std::size_t size) const;
  // Everything the peer sends until it closes (or the limit passes).
  std::string read_to_end() const;
  // True when the peer closes without sending anything more.
  bool reads_end() const;
  void close();

 private:
  int fd_;
};

class LoopbackListener {
 public:
  LoopbackListener();
  std::uint16_t port() const { return port_; }
  // The next connection; an invalid socket when none came.
  TcpSocket accept() const;

 private:
  TcpSocket socket_;
  std::uint16_t port_ = 0;
};

// A connection to 127.0.0.1:port; an invalid socket when it is refused.
TcpSocket connect_loopback(std::uint16_t port);

// A loopback port that nothing listens on, reserved for this process (see loopback_port.hpp).
std::uint16_t unused_loopback_port();

// True when /proc/net/tcp lists a listener on `port` bound to 127.0.0.1 and none on another
// address.
bool listens_only_on_loopback(std::uint16_t port);

}  // namespace fakes
