/*
 * Answers a page request from the packed table: serve_embedded has the request path cut, decoded
 * and matched against a short run of candidate keys, then decompresses the entry found and gives
 * it a MIME type. A missing key or data that does not decompress comes back as error text. Nothing
 * is cached, so each request decompresses its asset again.
 */
#include "shell/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "shell/mime.hpp"

namespace shell {
namespace {

const EmbeddedAsset* find(AssetTable table, std::string_view key) {
  // Binary search, so it depends on the table being sorted by path. lower_bound gives the first
  // path not less than the key, hence the equality check after it.
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const EmbeddedAsset& a, std::string_view k) { return a.path < k; });
  return it != table.end() && it->path == key ? &*it : nullptr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "a%2" the percent sign is copied as it stands.
    // "%2F" gives 2 * 16 + 15 = 47, a slash.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

const EmbeddedAsset* resolve_asset(AssetTable table, std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" stays part of the path.
  std::string path = percent_decode(request_path.substr(0, request_path.find_first_of("?#")));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") path = "/index.html";
  // "/rooms/" tries "/rooms", "/rooms.html", "/rooms/index.html", then the page shell; null is
  // left only for a table without "/index.html".
  for (const std::string& key :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (const auto* asset = find(table, key)) return asset;
  }
  return nullptr;
}

std::expected<std::vector<unsigned char>, std::string> brotli_decompress(
    std::span<const unsigned char> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::unexpected("brotli: out of memory");
  std::vector<unsigned char> out;
  const uint8_t* next_in = compressed.data();
  size_t available_in = compressed.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  unsigned char buffer[64 * 1024];
  // Each pass drains at most 64 KiB into out. Truncated input ends the loop asking for more input,
  // which the check below reports as corrupt.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
  }
  // Freed before the result is checked, so the error return does not leak it.
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::unexpected("brotli: corrupt asset data");
  return out;
}

std::expected<ServedAsset, std::string> serve_embedded(AssetTable table,
                                                       std::string_view request_path) {
  const EmbeddedAsset* asset = resolve_asset(table, request_path);
  if (!asset) return std::unexpected("asset not found: " + std::string(request_path));
  auto bytes = brotli_decompress(asset->brotli);
  if (!bytes) return std::unexpected(std::string(asset->path) + ": " + bytes.error());
  ServedAsset served;
  served.path = std::string(asset->path);
  // Needs the bytes, so it comes before they are moved out below.
  served.mime = std::string(mime::mime_type(asset->path, *bytes));
  served.html = served.mime == "text/html";
  served.bytes = std::move(*bytes);
  return served;
}

}  // namespace shell
