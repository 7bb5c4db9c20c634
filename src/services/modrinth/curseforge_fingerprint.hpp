#pragma once
// The fingerprint CurseForge identifies files by: 32-bit MurmurHash2 (seed 1) over the content
// with tabs, line feeds, carriage returns and blanks left out.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::modrinth::updates {

std::int32_t curseforge_fingerprint(std::string_view bytes);

inline constexpr int CURSEFORGE_GAME_ID = 432;

// The CurseForge proxy of the launcher's own API server: "{platform_api_base}/integrations/
// curseforge/v1". It holds the key; the program sends none.
std::string curseforge_proxy_base();
// "{proxy}/fingerprints/432".
std::string curseforge_fingerprints_url();

struct CurseforgeFingerprintRequest {
  std::vector<std::int32_t> fingerprints;

  static constexpr std::string_view json_name = "CurseforgeFingerprintRequest";
  static constexpr auto json_fields() {
    return std::tuple{json::field("fingerprints", &CurseforgeFingerprintRequest::fingerprints)};
  }
};

}  // namespace services::modrinth::updates
