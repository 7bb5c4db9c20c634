#include "infra/digest.hpp"

#include <openssl/evp.h>

namespace infra::digest {

std::string hex_of(std::string_view bytes, Algorithm algorithm) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length,
             algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha512(), nullptr);
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace infra::digest
