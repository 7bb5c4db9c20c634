#pragma once
// PNG in memory as 8-bit RGBA: the signature and header size read without decoding, decoding
// and encoding.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace infra::png {

inline constexpr std::string_view SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

bool has_signature(std::string_view bytes);

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size the IHDR chunk declares; fails when the bytes do not start with the signature and
// an IHDR chunk.
std::expected<Size, std::string> header_size(std::string_view bytes);

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // width * height * 4, rows top to bottom
};

// The caller checks the header's size first: the decoder allocates what the header declares.
std::expected<Rgba, std::string> decode_rgba(std::string_view bytes);

std::expected<std::string, std::string> encode_rgba(const Rgba& image);

}  // namespace infra::png
