/*
 * Binds the shared digest code to SHA-256 for bytes in memory.
 */
#include "infra/sha256.hpp"

#include "infra/digest.hpp"

namespace infra::sha256 {

std::string hex_of(std::string_view bytes) {
  return digest::hex_of(bytes, digest::Algorithm::sha256);
}

}  // namespace infra::sha256
