#pragma once
// The page's files as packed into the program: a table keyed by path ("/index.html"), each
// value Brotli-compressed. Requests resolve like a single-page application's: an unknown path
// answers the page shell.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct EmbeddedAsset {
  std::string_view path;
  std::span<const unsigned char> brotli;
};

// Sorted by path.
using AssetTable = std::span<const EmbeddedAsset>;

struct ServedAsset {
  std::string path;  // the table key that answered
  std::string mime;
  std::vector<unsigned char> bytes;
  bool html = false;
};

// The first key that exists among: the path, the path + ".html", the path + "/index.html",
// "/index.html". The request path is percent-decoded; an empty path means "/index.html".
const EmbeddedAsset* resolve_asset(AssetTable table, std::string_view request_path);

// The decompressed file that answers `request_path`, with its MIME type.
std::expected<ServedAsset, std::string> serve_embedded(AssetTable table,
                                                       std::string_view request_path);

std::expected<std::vector<unsigned char>, std::string> brotli_decompress(
    std::span<const unsigned char> compressed);

// "%20" and the like turned into their bytes; a malformed escape is kept as written.
std::string percent_decode(std::string_view text);

}  // namespace shell

// Emitted by the build from web/dist; linked only into the program.
namespace shell::generated {
extern const EmbeddedAsset WEB_ASSETS[];
extern const std::size_t WEB_ASSET_COUNT;
// icons/32x32.png of the application, undecoded.
extern const unsigned char DEFAULT_ICON_PNG[];
extern const std::size_t DEFAULT_ICON_PNG_SIZE;
}  // namespace shell::generated
