#include "services/modrinth/curseforge_fingerprint.hpp"

#include <string>

#include "infra/api_base.hpp"
#include "infra/http.hpp"

namespace services::modrinth::updates {
namespace {

constexpr std::uint32_t kMurmurM = 0x5bd1e995u;

bool is_fingerprint_blank(unsigned char byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x20;
}

}  // namespace

std::int32_t curseforge_fingerprint(std::string_view bytes) {
  std::string kept;
  kept.reserve(bytes.size());
  for (const char ch : bytes)
    if (!is_fingerprint_blank(static_cast<unsigned char>(ch))) kept.push_back(ch);
  const auto byte_at = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(kept[i]));
  };
  std::uint32_t h = 1u ^ static_cast<std::uint32_t>(kept.size());
  std::size_t i = 0;
  for (; i + 4 <= kept.size(); i += 4) {
    std::uint32_t k =
        byte_at(i) | byte_at(i + 1) << 8 | byte_at(i + 2) << 16 | byte_at(i + 3) << 24;
    k *= kMurmurM;
    k ^= k >> 24;
    k *= kMurmurM;
    h *= kMurmurM;
    h ^= k;
  }
  const std::size_t rest = kept.size() - i;
  if (rest > 0) {
    std::uint32_t tail = 0;
    for (std::size_t j = 0; j < rest; ++j) tail |= byte_at(i + j) << (8 * j);
    h ^= tail;
    h *= kMurmurM;
  }
  h ^= h >> 13;
  h *= kMurmurM;
  h ^= h >> 15;
  return static_cast<std::int32_t>(h);
}

std::string curseforge_proxy_base() {
  return infra::api_base::platform_api_base() + "/integrations/curseforge/v1";
}

std::string curseforge_fingerprints_url() {
  return curseforge_proxy_base() + "/fingerprints/" + std::to_string(CURSEFORGE_GAME_ID);
}

std::expected<infra::http::Response, std::string> post_curseforge_fingerprints(
    const std::vector<std::int32_t>& fingerprints) {
  const infra::http::Request request{
      .method = infra::http::Method::post,
      .url = curseforge_fingerprints_url(),
      .headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}},
      .body = json::write_compact(CurseforgeFingerprintRequest{fingerprints})};
  auto response = infra::http::http_client().send(request, infra::body_bounds::Whole::document,
                                                  "Ответ CurseForge API");
  if (!response) return std::unexpected(std::move(response.error().message));
  return std::move(*response);
}

}  // namespace services::modrinth::updates
