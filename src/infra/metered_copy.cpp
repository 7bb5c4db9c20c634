#include "infra/metered_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "infra/temp_file.hpp"
#include "infra/unique_fd.hpp"

namespace infra {
namespace {

// Large enough that the kernel's copy runs near the disk's speed, small enough that a cancel
// is seen within a fraction of a second.
constexpr std::size_t kChunk = 8u << 20;

std::unexpected<std::string> failed(int error) { return std::unexpected(copy_error_text(error)); }

// The plain way, where the kernel cannot copy between the two files itself.
std::expected<void, std::string> read_write_copy(int in, int out, CopyMeter& meter) {
  std::vector<char> buffer(1u << 20);
  for (;;) {
    if (meter.cancelled()) return std::unexpected(std::string(COPY_CANCELLED));
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) return {};
    for (ssize_t off = 0; off < n;) {
      const ssize_t w = ::write(out, buffer.data() + off, static_cast<std::size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      // A short write is followed by one that says why (ENOSPC).
      if (w < 0) return failed(errno);
      off += w;
    }
    meter.add_bytes(static_cast<std::uint64_t>(n));
  }
}

}  // namespace

std::string copy_error_text(int error) {
  if (error == ENOSPC || error == EDQUOT) return std::string(DISK_FULL);
  return system_text(error);
}

std::expected<void, std::string> copy_file_metered(const std::filesystem::path& source,
                                                   const std::filesystem::path& target,
                                                   CopyMeter& meter) {
  // Only a file's bytes are copied; a pipe, a socket or a device is no file of the tree (a pipe
  // would hold the open until a writer came).
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return failed(EOPNOTSUPP);
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return failed(errno);
  if (::fstat(in.get(), &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return failed(EOPNOTSUPP);
  const mode_t mode = st.st_mode & 07777;
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR));
  if (!out) return failed(errno);
  for (;;) {
    if (meter.cancelled()) return std::unexpected(std::string(COPY_CANCELLED));
    const ssize_t n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
      if (auto copied = read_write_copy(in.get(), out.get(), meter); !copied) return copied;
      break;
    }
    if (n < 0) return failed(errno);
    if (n == 0) break;
    meter.add_bytes(static_cast<std::uint64_t>(n));
  }
  // The umask took bits from the mode the file was made with.
  if (::fchmod(out.get(), mode) != 0) return failed(errno);
  if (auto closed = out.close(); !closed) {
    // A delayed write error (NFS, a full disk seen at close) is the copy's failure.
    const bool full =
        closed.error() == system_text(ENOSPC) || closed.error() == system_text(EDQUOT);
    return std::unexpected(full ? std::string(DISK_FULL) : closed.error());
  }
  meter.add_file();
  return {};
}

}  // namespace infra
