#include "infra/sha1.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "infra/text.hpp"

namespace infra::sha1 {
namespace {

constexpr std::size_t READ_BLOCK = 256 * 1024;

std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

std::string system_error_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

}  // namespace

struct Hasher::Ctx {
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};
  void start() { EVP_DigestInit_ex(md.get(), EVP_sha1(), nullptr); }
};

Hasher::Hasher() : ctx_(std::make_unique<Ctx>()) { ctx_->start(); }
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

void Hasher::update(std::span<const char> bytes) {
  EVP_DigestUpdate(ctx_->md.get(), bytes.data(), bytes.size());
}

std::string Hasher::finish_hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(ctx_->md.get(), digest, &length);
  ctx_->start();
  return hex(digest, length);
}

std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  Hasher hasher;
  std::vector<char> block(READ_BLOCK);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_error_text(error));
    }
    if (n == 0) break;
    hasher.update(std::span<const char>(block.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return hasher.finish_hex();
}

std::string hex_of(std::string_view bytes) {
  Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

bool hex_equal(std::string_view a, std::string_view b) {
  return infra::text::equals_ascii_ci(a, b);
}

}  // namespace infra::sha1
