#pragma once
// A file entry of a .mrpack index as the format has it.
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/modrinth_fake.hpp"
#include "infra/digest.hpp"

namespace modrinth_test {

// The file at `url` holding `bytes`: its path in the instance, both digests and its size.
inline nlohmann::json index_entry(const std::string& path, const std::string& url,
                                  const std::string& bytes) {
  return {{"path", path},
          {"downloads", {url}},
          {"hashes", {{"sha1", fakes::sha1_hex(bytes)}, {"sha512", infra::sha512::hex_of(bytes)}}},
          {"fileSize", bytes.size()}};
}

}  // namespace modrinth_test
