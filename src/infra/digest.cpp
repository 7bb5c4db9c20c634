/*
 * Computes digests through OpenSSL's EVP interface, either in one call over bytes in memory or
 * through a Hasher fed piece by piece. The Hasher's constructor starts its context, update feeds
 * it, and finish reads the result and starts it again with the same algorithm. Files are passed to
 * a Hasher in blocks.
 */
#include "infra/digest.hpp"

#include <openssl/evp.h>

#include <memory>

#include "infra/file_text.hpp"
#include "infra/try.hpp"

namespace infra::digest {
namespace {

const EVP_MD* md_of_digest(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::sha1:
      return EVP_sha1();
    case Algorithm::sha256:
      return EVP_sha256();
    case Algorithm::blake2b512:
      return EVP_blake2b512();
    case Algorithm::sha512:
      // sha512 leaves the switch for the return at the end, which also gives every path a value.
      break;
  }
  return EVP_sha512();
}

}  // namespace

struct Hasher::Ctx {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
  // Must be set before start(), which reads it at construction and again after each finish.
  const EVP_MD* type;
  void start() { EVP_DigestInit_ex(md.get(), type, nullptr); }
};

Hasher::Hasher(Algorithm algorithm) : ctx_(std::make_unique<Ctx>()) {
  ctx_->type = md_of_digest(algorithm);
  ctx_->start();
}
// Defaulted here, where Ctx is complete, because the unique_ptr has to be able to delete it. A
// moved-from Hasher holds no Ctx and must be assigned another Hasher before further use.
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;
Hasher::~Hasher() = default;

void Hasher::update(std::span<const char> bytes) {
  EVP_DigestUpdate(ctx_->md.get(), bytes.data(), bytes.size());
}

std::string Hasher::finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(ctx_->md.get(), digest, &length);
  ctx_->start();
  // The explicit length keeps zero bytes that occur inside the raw digest.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hasher::finish_hex() {
  const std::string digest = finish();
  return hex_lower(std::span(reinterpret_cast<const unsigned char*>(digest.data()), digest.size()));
}

std::string hex_lower(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // Byte 0xAF gives 'a' from its high half, 10, and 'f' from its low half, 15.
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::expected<std::string, std::string> of_file(const std::filesystem::path& path,
                                                Algorithm algorithm) {
  Hasher hasher(algorithm);
  TRY(file_text::read_in_blocks(path, [&](std::string_view block) { hasher.update(block); }));
  return hasher.finish();
}

std::expected<std::string, std::string> hex_of_file(const std::filesystem::path& path,
                                                    Algorithm algorithm) {
  auto digest = TRY(of_file(path, algorithm));
  return hex_lower(std::span(reinterpret_cast<const unsigned char*>(digest.data()), digest.size()));
}

std::string hex_of(std::string_view bytes, Algorithm algorithm) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, md_of_digest(algorithm), nullptr);
  return hex_lower(std::span(digest, length));
}

}  // namespace infra::digest
