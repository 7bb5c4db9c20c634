#include "infra/sha1.hpp"

#include <openssl/evp.h>

#include "infra/digest.hpp"
#include "infra/text.hpp"

namespace infra::sha1 {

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
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(ctx_->md.get(), sum, &length);
  ctx_->start();
  return digest::hex_lower(std::span(sum, length));
}

std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path) {
  return digest::hex_of_file(path, digest::Algorithm::sha1);
}

std::string hex_of(std::string_view bytes) { return digest::hex_of(bytes, digest::Algorithm::sha1); }

bool hex_equal(std::string_view a, std::string_view b) {
  return infra::text::equals_ascii_ci(a, b);
}

}  // namespace infra::sha1
