/*
 * Turns encoded image bytes into tightly packed 8-bit pixels, shrinks them and writes them as
 * JPEG. The caller names the format, and decode picks libwebp or stb by it without looking at the
 * bytes. Both decoders read the size from the header, compare it with the pixel limit and only
 * then decode, copying the library's buffer into a vector that the Image owns. Failures come back
 * as text.
 */
#include "infra/image.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace infra::image {

namespace {

std::string too_large(int w, int h) {
  return "image too large: " + std::to_string(w) + "x" + std::to_string(h);
}

std::expected<Image, std::string> decode_webp(std::string_view bytes, std::uint64_t max_pixels) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int w = 0, h = 0;
  if (!WebPGetInfo(data, bytes.size(), &w, &h)) return std::unexpected("invalid WebP data");
  // Each side is widened before multiplying: 65536 x 65536 is 2^32, more than a 32-bit int holds.
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels)
    return std::unexpected(too_large(w, h));
  // The buffer belongs to libwebp and must go back through WebPFree, also when the copy below
  // throws.
  std::unique_ptr<std::uint8_t, decltype(&WebPFree)> rgb(WebPDecodeRGB(data, bytes.size(), &w, &h),
                                                         WebPFree);
  if (!rgb) return std::unexpected("invalid WebP data");
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
  return Image{w, h, 3, std::vector<unsigned char>(rgb.get(), rgb.get() + size)};
}

std::expected<Image, std::string> decode_stb(std::string_view bytes, std::uint64_t max_pixels) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // stb takes the length as an int, so a longer input is cut at INT32_MAX rather than wrapping to
  // a negative number.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &n))
    return std::unexpected(stbi_failure_reason());
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels)
    return std::unexpected(too_large(w, h));
  // Grey with alpha (2) becomes grey and RGBA (4) becomes RGB.
  const int channels = n <= 2 ? 1 : 3;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(data, length, &w, &h, &n, channels), stbi_image_free);
  if (!pixels) return std::unexpected(stbi_failure_reason());
  // Sized by the requested channels, because stb sets n to the count in the source: an RGBA file
  // leaves n at 4 while the buffer holds 3 per pixel.
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * channels;
  return Image{w, h, channels, std::vector<unsigned char>(pixels.get(), pixels.get() + size)};
}

}  // namespace

std::expected<Image, std::string> decode(std::string_view bytes, Format format,
                                         std::uint64_t max_pixels) {
  return format == Format::webp ? decode_webp(bytes, max_pixels) : decode_stb(bytes, max_pixels);
}

Image fit_within(Image image, int bound) {
  if (image.width <= bound && image.height <= bound) return image;
  // The tighter side decides: 4000x3000 within 1000 has ratios 0.25 and 0.33, so 0.25 gives
  // 1000x750.
  const double ratio =
      std::min(static_cast<double>(bound) / image.width, static_cast<double>(bound) / image.height);
  // A very thin image could round to nothing: 5000x2 within 1000 gives a height of 0.4, which is
  // raised to 1.
  const int w = std::max(1, static_cast<int>(std::lround(image.width * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(image.height * ratio)));
  Image out{w, h, image.channels,
            std::vector<unsigned char>(static_cast<std::size_t>(w) * h * image.channels)};
  // The zero strides tell stb that rows follow each other without padding.
  stbir_resize_uint8(image.pixels.data(), image.width, image.height, 0, out.pixels.data(), w, h, 0,
                     image.channels);
  return out;
}

std::expected<std::string, std::string> encode_jpeg(const Image& image, int quality) {
  std::string out;
  // stb calls this repeatedly with successive pieces, so it must append. It captures nothing, as a
  // C function pointer requires, and reaches the string through the context.
  auto sink = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_jpg_to_func(sink, &out, image.width, image.height, image.channels,
                              image.pixels.data(), quality))
    return std::unexpected("JPEG encoding failed");
  return out;
}

}  // namespace infra::image
