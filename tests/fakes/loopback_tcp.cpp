/*
 * Wraps blocking IPv4 stream sockets in an owning, move-only type and builds a listener and a
 * client from it. Sockets from accept and connect pass through one helper that sets their time
 * limits, so the reading and sending loops end even when the peer stays silent. Failures come back
 * as invalid sockets, false or empty results, not as exceptions. A separate check reads the
 * kernel's tables to see which addresses a port listens on.
 */
#include "fakes/loopback_tcp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "fakes/loopback_port.hpp"

namespace fakes {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// On Linux the receive limit also bounds accept and the send limit bounds connect, so both are set
// before the socket is used. A negative descriptor passes through as an invalid socket.
TcpSocket guarded(int fd) {
  if (fd >= 0) {
    timeval limit{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  return TcpSocket(fd);
}

}  // namespace

// The source is left with -1, so its destructor does not close the descriptor a second time.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpSocket::~TcpSocket() { close(); }

void TcpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::uint16_t TcpSocket::local_port() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

bool TcpSocket::send_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    // One send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an error
    // here instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> TcpSocket::read_exactly(std::size_t size) const {
  std::string out(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd_, out.data() + got, size - got, 0);
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return out;
}

std::string TcpSocket::read_to_end() const {
  std::string data;
  char buffer[4096];
  for (;;) {
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

bool TcpSocket::reads_end() const {
  char byte;
  // Only an orderly close gives 0; a waiting byte gives 1 and is consumed, and a timeout or a
  // reset gives -1.
  return ::recv(fd_, &byte, 1, 0) == 0;
}

LoopbackListener::LoopbackListener() : socket_(guarded(::socket(AF_INET, SOCK_STREAM, 0))) {
  // Port 0 lets the kernel choose, so the real port can be read only after bind; it stays 0 when
  // bind or listen fails.
  sockaddr_in address = loopback(0);
  if (bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_.fd(), 16) != 0)
    socket_.close();
  if (socket_.valid()) port_ = socket_.local_port();
}

TcpSocket LoopbackListener::accept() const {
  return guarded(::accept(socket_.fd(), nullptr, nullptr));
}

TcpSocket connect_loopback(std::uint16_t port) {
  TcpSocket socket = guarded(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address = loopback(port);
  if (connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    socket.close();
  return socket;
}

std::uint16_t unused_loopback_port() { return reserve_loopback_port(); }

namespace {

// The local addresses (kernel hex) of the listeners on `port` in one /proc/net table.
std::vector<std::string> listening_addresses(const char* table_path, std::uint16_t port) {
  std::ifstream table(table_path);
  std::string line;
  std::getline(table, line);  // the column names
  std::vector<std::string> out;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const auto colon = local.rfind(':');
    if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
    // The table writes ports in hex: 1F90 is 8080.
    if (std::stoul(local.substr(colon + 1), nullptr, 16) == port)
      out.push_back(local.substr(0, colon));
  }
  return out;
}

}  // namespace

bool listens_only_on_loopback(std::uint16_t port) {
  const auto v4 = listening_addresses("/proc/net/tcp", port);
  const auto v6 = listening_addresses("/proc/net/tcp6", port);
  // The kernel prints the address as one integer, so its bytes look reversed on a little-endian
  // machine. Any IPv6 listener on the port gives false, the IPv6 loopback included.
  return v6.empty() && v4 == std::vector<std::string>{"0100007F"};
}

}  // namespace fakes
