#include "fakes/stalled_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "fakes/temp_dir.hpp"

namespace fakes {
namespace {

std::runtime_error failure(const std::string& step) {
  return std::runtime_error(step + ": " + std::strerror(errno));
}

}  // namespace

StalledFile::StalledFile(std::filesystem::path path)
    : path_(std::move(path)), bytes_(read_file(path_)) {
  const std::filesystem::path pipe = path_.string() + ".stalled";
  if (::mkfifo(pipe.c_str(), 0600) != 0) throw failure("mkfifo " + pipe.string());
  if (::rename(pipe.c_str(), path_.c_str()) != 0) throw failure("rename " + pipe.string());
}

StalledFile::~StalledFile() { release(); }

bool StalledFile::wait_for_reader(std::chrono::milliseconds limit) {
  // Opening a pipe's write end without blocking succeeds only once it has a reader.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (writer_ < 0) {
    writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer_ >= 0) break;
    if (errno != ENXIO) throw failure("open " + path_.string());
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void StalledFile::release() {
  if (released_) return;
  released_ = true;
  if (writer_ < 0) writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer_ < 0) {
    // Nobody reads: the file takes its bytes back, as the reader would have found them.
    std::filesystem::remove(path_);
    write_file(path_, bytes_);
    return;
  }
  // A small file fits in the pipe's buffer; the reader, not this, writes the file next.
  ::fcntl(writer_, F_SETFL, 0);
  for (std::size_t done = 0; done < bytes_.size();) {
    const ssize_t n = ::write(writer_, bytes_.data() + done, bytes_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(writer_);
  writer_ = -1;
}

}  // namespace fakes
