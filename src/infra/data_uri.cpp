/*
 * Labels image bytes with a media type picked from the file name alone and joins both into one
 * base64 data URI; the bytes are never inspected, so a JPEG named a.png goes out as image/png.
 */
#include "infra/data_uri.hpp"

#include "infra/base64.hpp"
#include "infra/file_text.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"

namespace infra::data_uri {

std::string_view image_media_type(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // extension() keeps its dot: "a.JPG" gives ".JPG", cut here to "JPG" and later lower-cased to
  // match "jpg".
  if (ext.starts_with('.')) ext.erase(0, 1);
  if (!utf8::is_valid(ext)) return "image/png";
  ext = text::ascii_lower(ext);
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  return "image/png";
}

std::string encode(std::string_view media_type, std::string_view bytes) {
  return "data:" + std::string(media_type) + ";base64," + base64::encode(bytes);
}

std::expected<std::string, std::string> image_file(const std::filesystem::path& path,
                                                   body_bounds::File kind) {
  auto bytes = TRY(file_text::read_bytes(path, kind));
  return encode(image_media_type(path), bytes);
}

}  // namespace infra::data_uri
