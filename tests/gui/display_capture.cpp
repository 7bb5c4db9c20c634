/*
 * Reads a rectangle of an X display's root window over XCB and returns it as RGBA pixels or as a
 * PNG. The constructor connects once and stores the screen's size and pixel layout in Connection,
 * rejecting layouts the decoder cannot handle. read_rgba() relies on those values to clip the
 * request, find each row and turn server pixels into 8-bit channels; read_png() encodes its
 * result. Failures surface as std::runtime_error.
 */
#include "gui/display_capture.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace gui {

struct DisplayReader::Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_window_t root = 0;
  int screen_width = 0;
  int screen_height = 0;
  // Which bits of a pixel hold each channel; channel() derives shift and range from them.
  std::uint32_t masks[3] = {};  // red, green, blue of the root's visual
  int bits_per_pixel = 0;
  int scanline_pad = 32;  // bits a row is padded to
  bool msb_first = false;

  ~Connection() {
    // xcb_connect returns an object even when connecting fails, and that one needs disconnecting
    // too.
    if (xcb) xcb_disconnect(xcb);
  }
};

namespace {

// The 8-bit value of a channel of a pixel under its visual's mask.
unsigned char channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask would otherwise lead to a shift by 32 and a division by zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  // Scales the channel's own range to 0-255. With mask 0xF800 the shift is 11 and max is 31, so a
  // value of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255; an 8-bit channel is unchanged.
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

const xcb_visualtype_t* root_visual(const xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
       xcb_depth_next(&depths))
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
         xcb_visualtype_next(&visuals))
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
  return nullptr;
}

// Depth counts the significant bits, not the storage: pixels of depth 24 are commonly sent in 32
// bits, so the size has to be looked up in the server's formats.
const xcb_format_t* pixmap_format(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats))
    if (formats.data->depth == depth) return formats.data;
  return nullptr;
}

}  // namespace

DisplayReader::DisplayReader(const std::string& display) : connection_(new Connection) {
  Connection& c = *connection_;
  int screen_number = 0;
  c.xcb = xcb_connect(display.c_str(), &screen_number);
  if (xcb_connection_has_error(c.xcb))
    throw std::runtime_error("open display " + display + ": failed");
  const xcb_setup_t* setup = xcb_get_setup(c.xcb);
  auto screens = xcb_setup_roots_iterator(setup);
  // The screen number comes from the display string, as the 1 in ":0.1". XCB offers screens only
  // through an iterator, so it is stepped that many times, and rem reaches 0 if there are fewer.
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) throw std::runtime_error("open display " + display + ": no such screen");
  const xcb_screen_t* screen = screens.data;
  const xcb_visualtype_t* visual = root_visual(screen);
  if (!visual) throw std::runtime_error("open display " + display + ": no root visual");
  c.root = screen->root;
  c.screen_width = screen->width_in_pixels;
  c.screen_height = screen->height_in_pixels;
  c.masks[0] = visual->red_mask;
  c.masks[1] = visual->green_mask;
  c.masks[2] = visual->blue_mask;
  const xcb_format_t* format = pixmap_format(setup, screen->root_depth);
  if (!format) throw std::runtime_error("open display " + display + ": no pixmap format");
  c.bits_per_pixel = format->bits_per_pixel;
  c.scanline_pad = format->scanline_pad;
  c.msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  // read_rgba() assembles pixels from whole bytes and divides by the padding, so only 2, 3 or 4
  // byte pixels and a non-zero padding of whole bytes pass.
  if ((c.bits_per_pixel != 16 && c.bits_per_pixel != 24 && c.bits_per_pixel != 32) ||
      c.scanline_pad % 8 != 0 || c.scanline_pad == 0)
    throw std::runtime_error("open display " + display + ": " + std::to_string(c.bits_per_pixel) +
                             " bits a pixel");
}

// Defaulted here, where Connection is a complete type.
DisplayReader::~DisplayReader() = default;

infra::png::Rgba DisplayReader::read_rgba(ScreenRect rect) {
  Connection& c = *connection_;
  // Clipped to the screen: the server refuses a rectangle that leaves the root window.
  rect.width = std::min(rect.width, c.screen_width - rect.x);
  // The result can thus be smaller than asked: on a 720 high screen, y 700 with height 100 leaves
  // 20 rows.
  rect.height = std::min(rect.height, c.screen_height - rect.y);
  // Clipping does not shift a negative origin, so that is refused; an origin past the right or
  // bottom edge has become a width or height of zero or less.
  if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0)
    throw std::runtime_error("capture display: the rectangle is off the screen");
  if (xcb_connection_has_error(c.xcb))
    throw std::runtime_error("capture display: the connection to the display is broken");
  xcb_generic_error_t* error = nullptr;
  const auto cookie =
      xcb_get_image(c.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, c.root, static_cast<std::int16_t>(rect.x),
                    static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
                    static_cast<std::uint16_t>(rect.height), ~0u);
  // XCB allocates replies with malloc, hence std::free as the deleter.
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
      xcb_get_image_reply(c.xcb, cookie, &error), &std::free);
  // An X error arrives here with a null reply; a null reply without an error, tested below, means
  // the connection was lost.
  if (error) {
    const int code = error->error_code;
    std::free(error);
    throw std::runtime_error("capture display: GetImage failed with X error " +
                             std::to_string(code));
  }
  if (!reply) throw std::runtime_error("capture display: the display went away");
  const std::uint8_t* data = xcb_get_image_data(reply.get());
  const int bytes_per_pixel = c.bits_per_pixel / 8;
  const std::size_t pad = static_cast<std::size_t>(c.scanline_pad);
  // Bytes per row, rounded up to the padding: 3 pixels of 24 bits are 72 bits, which a padding of
  // 32 makes 96, so 12 bytes.
  const std::size_t stride =
      (static_cast<std::size_t>(rect.width) * c.bits_per_pixel + pad - 1) / pad * pad / 8;
  // Checked before decoding, so the loops below stay within the reply.
  if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < stride * rect.height)
    throw std::runtime_error("capture display: GetImage answered too few bytes");
  infra::png::Rgba rgba{rect.width, rect.height, {}};
  rgba.pixels.resize(static_cast<std::size_t>(rect.width) * rect.height * 4);
  // Output rows are packed without padding, so one pointer runs through the image while the source
  // position is computed from stride.
  unsigned char* out = rgba.pixels.data();
  for (int row = 0; row < rect.height; ++row)
    for (int col = 0; col < rect.width; ++col) {
      const std::uint8_t* p = data + row * stride + col * bytes_per_pixel;
      std::uint32_t pixel = 0;
      for (int b = 0; b < bytes_per_pixel; ++b) {
        // With the least significant byte first, 33 22 11 00 (hex) becomes 0x00112233; with the
        // most significant first, byte 0 of 4 is shifted by 24 instead. Assembling by shifts makes
        // the result independent of this machine's own byte order.
        const int shift = c.msb_first ? (bytes_per_pixel - 1 - b) * 8 : b * 8;
        pixel |= static_cast<std::uint32_t>(p[b]) << shift;
      }
      *out++ = channel(pixel, c.masks[0]);
      *out++ = channel(pixel, c.masks[1]);
      *out++ = channel(pixel, c.masks[2]);
      *out++ = 255;
    }
  // Alpha is set to 255 throughout, as the visual's masks describe only red, green and blue.
  return rgba;
}

std::string DisplayReader::read_png(ScreenRect rect) {
  auto png = infra::png::encode_rgba(read_rgba(rect));
  // The encoder reports failure in its result; it is turned into an exception to match
  // read_rgba().
  if (!png) throw std::runtime_error("capture display: " + png.error());
  return *png;
}

}  // namespace gui
