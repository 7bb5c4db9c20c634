/*
 * Decides what type to announce for served bytes. Picture signatures are compared before the name
 * is looked at, so a PNG named a.css is still image/png, and the looser MP3 test runs only after
 * the known extensions have failed.
 */
#include "shell/mime.hpp"

#include <algorithm>
#include <string>

#include "infra/text.hpp"

namespace shell::mime {
namespace {

bool starts_with(std::span<const unsigned char> content, std::string_view magic,
                 std::size_t at = 0) {
  // Short or empty content is a mismatch, not a read past the end: "WEBP" at 8 needs 12 bytes.
  if (content.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), content.begin() + at,
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

bool is_mp3(std::span<const unsigned char> c) {
  if (starts_with(c, "ID3")) return true;
  // Without a tag, a frame header needs eleven set bits and a non-zero layer: ff fb passes (fb &
  // 06 is 02), ff f1 fails (f1 & 06 is 0).
  return c.size() >= 2 && c[0] == 0xff && (c[1] & 0xe0) == 0xe0 && (c[1] & 0x06) != 0;
}

std::string extension(std::string_view path) {
  const auto name_start = path.find_last_of('/');
  const auto name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot starts no extension: ".css" gives none, "a/b.min.JS" gives "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  return infra::text::ascii_lower(name.substr(dot + 1));
}

}  // namespace

std::string_view mime_type(std::string_view path, std::span<const unsigned char> content) {
  if (starts_with(content, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(content, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(content, "RIFF") && starts_with(content, "WEBP", 8)) return "image/webp";
  if (starts_with(content, "GIF87a") || starts_with(content, "GIF89a")) return "image/gif";
  const std::string ext = extension(path);
  if (ext == "svg") return "image/svg+xml";
  if (ext == "html") return "text/html";
  if (ext == "js") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "woff2") return "font/woff2";
  if (is_mp3(content)) return "audio/mpeg";
  return "application/octet-stream";
}

}  // namespace shell::mime
