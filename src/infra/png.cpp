/*
 * Reads a PNG's size straight from its first 24 bytes and leaves decoding and encoding to the stb
 * libraries. A caller asks header_size first, since decode_rgba goes straight to the decoder and
 * its allocation. Both directions use four bytes a pixel with no padding between rows, so what
 * decode_rgba gives can go back into encode_rgba.
 */
#include "infra/png.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace infra::png {
namespace {

std::uint32_t big_endian_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast keeps a byte from 0x80 up from being sign-extended over the digits before it. Bytes
  // 00 00 01 00 give 256. The caller makes sure that four bytes follow `at`.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

}  // namespace

bool has_signature(std::string_view bytes) { return bytes.starts_with(SIGNATURE); }

std::expected<Size, std::string> header_size(std::string_view bytes) {
  if (!has_signature(bytes)) return std::unexpected("not a PNG file (no PNG signature)");
  // Signature, then the IHDR chunk: length (4), type (4), width (4), height (4).
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR")
    return std::unexpected("PNG file has no IHDR header");
  return Size{big_endian_u32(bytes, 16), big_endian_u32(bytes, 20)};
}

std::expected<Rgba, std::string> decode_rgba(std::string_view bytes) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // The decoder takes its length as an int, so a longer input is cut to the largest one.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  int w = 0, h = 0, n = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(data, length, &w, &h, &n, 4), stbi_image_free);
  if (!pixels) return std::unexpected(stbi_failure_reason());
  // Multiplied as size_t, for 30000 by 30000 pixels already take 3,600,000,000 bytes, more than an
  // int holds.
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  return Rgba{w, h, std::vector<unsigned char>(pixels.get(), pixels.get() + size)};
}

std::expected<std::string, std::string> encode_rgba(const Rgba& image) {
  std::string out;
  // Captures nothing, so that it converts to the plain function pointer stb takes; the output
  // string travels as the context, and each call appends its piece.
  auto sink = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.pixels.data(),
                              image.width * 4))
    return std::unexpected("PNG encoding failed");
  return out;
}

}  // namespace infra::png
