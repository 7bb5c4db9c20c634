#include "fakes/loopback_port.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

namespace fakes {
namespace {

// The program's own fixed listeners (sign-in redirects, the game's LAN port) stay out of the
// choice, so a reservation never meets a real start of it.
constexpr std::uint16_t PROGRAM_PORTS[] = {1420, 25565, 25568};
constexpr std::uint16_t LOWEST = 10000;

struct PortRange {
  std::uint16_t first;
  std::uint16_t last;
};

// The ports below the ephemeral range (or above it where there is no room below).
PortRange choice_range() {
  unsigned low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  if (low > LOWEST + 1000u) return {LOWEST, static_cast<std::uint16_t>(low - 1)};
  if (high < 64000u) return {static_cast<std::uint16_t>(high + 1), 65535};
  throw std::runtime_error("reserve a loopback port: the ephemeral range leaves no ports");
}

bool listens_or_bound(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
  ::close(fd);
  return taken;
}

// The lock of `port`, open while this process holds it; -1 when another process holds it.
int lock_port(const std::filesystem::path& folder, std::uint16_t port) {
  const std::string file = (folder / (std::to_string(port) + ".lock")).string();
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::uint16_t reserve_loopback_port() {
  static std::mutex mutex;
  // The locks of this process's ports: held open until it ends.
  static std::vector<int> held;
  const std::lock_guard guard(mutex);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "quarnel-test-ports";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, std::filesystem::perms::all,
                               std::filesystem::perm_options::replace, ec);
  const PortRange range = choice_range();
  const unsigned span = range.last - range.first + 1u;
  std::mt19937 random(std::random_device{}());
  const unsigned start = random() % span;
  for (unsigned step = 0; step < span; ++step) {
    const auto port = static_cast<std::uint16_t>(range.first + (start + step) % span);
    if (std::find(std::begin(PROGRAM_PORTS), std::end(PROGRAM_PORTS), port) !=
        std::end(PROGRAM_PORTS))
      continue;
    const int lock = lock_port(folder, port);
    if (lock < 0) continue;
    if (listens_or_bound(port)) {
      ::close(lock);
      continue;
    }
    held.push_back(lock);
    return port;
  }
  throw std::runtime_error("reserve a loopback port: every port of the range is taken");
}

const std::string& closed_loopback_url() {
  static const std::string url = "http://127.0.0.1:" + std::to_string(reserve_loopback_port());
  return url;
}

}  // namespace fakes
