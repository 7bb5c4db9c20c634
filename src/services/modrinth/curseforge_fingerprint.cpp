/*
 * Computes content fingerprints and sends them to the CurseForge proxy. Bytes in memory and files
 * on disk take the same path: count the kept bytes, seed FingerprintHash with that count, feed the
 * content, then call finish. The POST helper returns the raw response, leaving the status and the
 * JSON to its callers.
 */
#include "services/modrinth/curseforge_fingerprint.hpp"

#include <string>

#include "infra/api_base.hpp"
#include "infra/file_text.hpp"
#include "infra/http.hpp"
#include "infra/try.hpp"

namespace services::modrinth::updates {
namespace {

constexpr std::uint32_t kMurmurM = 0x5bd1e995u;

bool is_fingerprint_blank(unsigned char byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x20;
}

std::uint64_t kept_count(std::string_view bytes) {
  std::uint64_t kept = 0;
  for (const char ch : bytes) kept += is_fingerprint_blank(static_cast<unsigned char>(ch)) ? 0 : 1;
  return kept;
}

// MurmurHash2 fed piece by piece: the number of bytes it covers is part of its seed, so it is
// counted before the first byte is fed.
class FingerprintHash {
 public:
  // The seed 1 is mixed with the count's low 32 bits: for "ab cd" four bytes are kept, so the
  // state starts at 1 ^ 4 = 5.
  explicit FingerprintHash(std::uint64_t kept) : h_(1u ^ static_cast<std::uint32_t>(kept)) {}

  void update(std::string_view bytes) {
    for (const char ch : bytes) {
      const auto byte = static_cast<unsigned char>(ch);
      if (is_fingerprint_blank(byte)) continue;
      // Bytes fill the word from the low end, whatever the machine's byte order: "ab cd" gives
      // 0x64636261. A partly filled word carries over to the next call, so block borders do not
      // change the result.
      word_ |= static_cast<std::uint32_t>(byte) << (8 * filled_);
      if (++filled_ < 4) continue;
      std::uint32_t k = word_ * kMurmurM;
      k ^= k >> 24;
      k *= kMurmurM;
      h_ *= kMurmurM;
      h_ ^= k;
      word_ = 0;
      filled_ = 0;
    }
  }

  std::int32_t finish() {
    // One to three bytes left over already sit in the low part of word_, so they are mixed in
    // directly.
    if (filled_ > 0) {
      h_ ^= word_;
      h_ *= kMurmurM;
    }
    h_ ^= h_ >> 13;
    h_ *= kMurmurM;
    h_ ^= h_ >> 15;
    // The same 32 bits read as signed, so values from 0x80000000 up become negative.
    return static_cast<std::int32_t>(h_);
  }

 private:
  std::uint32_t h_;
  std::uint32_t word_ = 0;
  int filled_ = 0;
};

}  // namespace

std::int32_t curseforge_fingerprint(std::string_view bytes) {
  FingerprintHash hash(kept_count(bytes));
  hash.update(bytes);
  return hash.finish();
}

std::expected<std::int32_t, std::string> curseforge_fingerprint_of_file(
    const std::filesystem::path& path) {
  std::uint64_t kept = 0;
  TRY(infra::file_text::read_in_blocks(path,
                                       [&](std::string_view block) { kept += kept_count(block); }));
  // Both passes must see the same bytes, since the seed comes from the first and the content from
  // the second.
  FingerprintHash hash(kept);
  TRY(infra::file_text::read_in_blocks(path, [&](std::string_view block) { hash.update(block); }));
  return hash.finish();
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
