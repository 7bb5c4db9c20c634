#pragma once
// Decoding images (PNG, JPEG and the others stb reads; WebP through libwebp), scaling them down
// and encoding JPEG, all in memory. Images come out as 8-bit grey or 8-bit RGB: alpha and wider
// samples are dropped on decoding, since JPEG has neither.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace infra::image {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 (grey) or 3 (RGB)
  std::vector<unsigned char> pixels;
};

enum class Format { webp, other };

// Refuses an image whose header declares more than `max_pixels` before decoding anything.
std::expected<Image, std::string> decode(std::string_view bytes, Format format,
                                         std::uint64_t max_pixels);

// The image itself when both sides are at most `bound`; otherwise scaled down to fit a square
// of `bound`, keeping the aspect ratio (each side rounded, at least 1).
Image fit_within(Image image, int bound);

std::expected<std::string, std::string> encode_jpeg(const Image& image, int quality);

}  // namespace infra::image
