/*
 * Turns a player's skin into a square head picture and keeps it on disk, so that repeated requests
 * need no network. A request trims its argument, forms a cache path from a normalized key and
 * enters one shared routine, which reads a fresh cached head or else fetches, renders and stores a
 * new one. The Mojang and Ely requests differ in the fetch they pass in and in whether an old head
 * may stand in for a failed one. Only a path that cannot be formed comes back as an error; a later
 * failure at worst leaves the answer empty.
 */
#include "services/skins/avatars.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fill.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/png.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/cache.hpp"
#include "services/skins/texture_answers.hpp"
#include "services/skins/textures.hpp"

namespace services::skins {

// Messages with "{}" placeholders filled in order.
using infra::fill;
namespace {

namespace fs = std::filesystem;
namespace cache = services::game::cache;

constexpr int HEAD_SIDE = 64;
constexpr int FACE_SIDE = 8;
// Must divide evenly: head coordinates are divided by this to index the face, and 63 / 8 = 7 is
// its last row. A HEAD_SIDE of 70 would still give 8 here, and 69 / 8 = 8 would read past the
// array.
constexpr int SCALE = HEAD_SIDE / FACE_SIDE;

std::string dimensions_message(std::uint64_t w, std::uint64_t h) {
  return fill("Unexpected skin dimensions {}x{}", w, h);
}

// Source-over of one straight-alpha RGBA pixel onto another.
void blend_over(unsigned char* dst, const unsigned char* src) {
  const unsigned sa = src[3];
  if (sa == 0) return;
  if (sa == 255) {
    std::copy(src, src + 4, dst);
    return;
  }
  // With alpha 0 already gone, a_out is above zero and the division below is defined. Over an
  // opaque pixel a_out is 1: source 200 at alpha 128 on 100 gives about 150.2, stored as 150. The
  // added 0.5 rounds, since the cast alone would cut the fraction off.
  const double a_src = sa / 255.0;
  const double a_dst = dst[3] / 255.0;
  const double a_out = a_src + a_dst * (1.0 - a_src);
  for (int c = 0; c < 3; ++c) {
    const double v = (src[c] * a_src + dst[c] * a_dst * (1.0 - a_src)) / a_out;
    dst[c] = static_cast<unsigned char>(v + 0.5);
  }
  dst[3] = static_cast<unsigned char>(a_out * 255.0 + 0.5);
}

// Whether a failed fetch may be answered with a cached head that is past its day.
enum class StaleFallback { no, yes };

struct AvatarSource {
  std::string_view service;  // "Mojang" or "Ely", as the diagnostic lines name it
  StaleFallback stale;
};

// A fresh cached head, else the skin fetched, cut and cached; a failed fetch may fall back to
// the cached head whatever its age.
std::optional<std::string> cached_or_rendered_head(
    const fs::path& path, const std::string& who, const AvatarSource& source,
    const std::function<std::expected<std::string, std::string>()>& fetch_skin) {
  if (is_cache_fresh(path)) {
    auto cached = infra::file_text::read_bytes(path, infra::file_text::File::icon);
    if (cached) return png_data_url(*cached);
    // An unreadable cache file does not end the request: control goes on to the fetch, and a head
    // rendered there replaces the file.
    std::cerr << fill("[avatar] failed to read {} avatar cache: {}\n", source.service,
                      cached.error());
  }
  auto skin = fetch_skin();
  if (!skin) {
    std::cerr << fill("[avatar] failed to fetch {} skin for '{}': {}\n", source.service, who,
                      skin.error());
    if (source.stale == StaleFallback::no) return std::nullopt;
    // The file may be missing altogether here, as on a player's first request, so a failed read is
    // an ordinary end without a picture and gets no line of its own.
    auto stale = infra::file_text::read_bytes(path, infra::file_text::File::icon);
    if (!stale || stale->empty()) return std::nullopt;
    std::cerr << fill("[avatar] using stale cache for '{}'\n", who);
    return png_data_url(*stale);
  }
  auto head = render_skin_head_png(*skin);
  // The stale fallback covers failed fetches only. Bytes that arrive but cannot be rendered answer
  // none and leave the cached file as it was.
  if (!head) {
    std::cerr << fill("[avatar] failed to build {} avatar for '{}': {}\n", source.service, who,
                      head.error());
    return std::nullopt;
  }
  // Written whole under a temporary name, so a reader never sees half a head.
  if (auto written = infra::fs_atomic::replace_whole(path, *head); !written)
    std::cerr << fill("[avatar] failed to write {} avatar cache: {}\n", source.service,
                      written.error());
  // Answered from memory, so a failed cache write does not cost the caller the picture.
  return png_data_url(*head);
}

}  // namespace

std::expected<std::string, std::string> render_skin_head_png(std::string_view skin_png) {
  // The header's size is checked before the decoder allocates what it declares.
  auto size = infra::png::header_size(skin_png);
  if (!size) return std::unexpected("Failed to decode skin PNG: " + size.error());
  if (size->width > MAX_SKIN_SIDE || size->height > MAX_SKIN_SIDE)
    return std::unexpected(dimensions_message(size->width, size->height));
  auto skin = infra::png::decode_rgba(skin_png);
  if (!skin) return std::unexpected("Failed to decode skin PNG: " + skin.error());
  // The farthest pixel read below is (47, 15), the hat's last corner, so these minimums keep each
  // lookup inside the image. Both the 64 x 32 and the 64 x 64 skin layouts pass.
  if (skin->width < 64 || skin->height < 16)
    return std::unexpected(dimensions_message(skin->width, skin->height));

  // Four bytes a pixel, row after row: (8, 8) in a skin 64 wide starts at byte (8 * 64 + 8) * 4 =
  // 2080.
  auto pixel = [&](int x, int y) {
    return &skin->pixels[(static_cast<std::size_t>(y) * skin->width + x) * 4];
  };
  unsigned char face[FACE_SIDE][FACE_SIDE][4];
  for (int y = 0; y < FACE_SIDE; ++y)
    for (int x = 0; x < FACE_SIDE; ++x) {
      // The face pixel is copied first because blending works in place on it; where the hat is
      // fully transparent, the face stays as copied.
      std::copy(pixel(8 + x, 8 + y), pixel(8 + x, 8 + y) + 4, face[y][x]);
      blend_over(face[y][x], pixel(40 + x, 8 + y));
    }
  infra::png::Rgba head{HEAD_SIDE, HEAD_SIDE,
                        std::vector<unsigned char>(HEAD_SIDE * HEAD_SIDE * 4)};
  // Integer division repeats each face pixel without smoothing: x from 16 to 23 all give x / SCALE
  // = 2, the third face column.
  for (int y = 0; y < HEAD_SIDE; ++y)
    for (int x = 0; x < HEAD_SIDE; ++x)
      std::copy(face[y / SCALE][x / SCALE], face[y / SCALE][x / SCALE] + 4,
                &head.pixels[(static_cast<std::size_t>(y) * HEAD_SIDE + x) * 4]);
  auto png = infra::png::encode_rgba(head);
  if (!png) return std::unexpected("Failed to encode avatar PNG: " + png.error());
  return png;
}

// The result serves as a file name, so separators and dots become "_" too. For example, " Zoë K "
// is trimmed, its two-byte "ë" and its space each become one "_", and the key is "zo__k".
std::string normalize_avatar_cache_key(std::string_view username) {
  std::string key;
  const std::string_view trimmed = infra::text::trim(username);
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // The character functions below are undefined for negative values, which a plain char can hold
    // for bytes from 0x80 up.
    const auto c = static_cast<unsigned char>(trimmed[i]);
    if (c >= 0x80) {
      // One "_" for the whole multi-byte character: skip its continuation bytes.
      key += '_';
      while (i + 1 < trimmed.size() && (static_cast<unsigned char>(trimmed[i + 1]) & 0xC0) == 0x80)
        ++i;
    } else if (std::isalnum(c) || c == '-') {
      key += static_cast<char>(std::tolower(c));
    } else {
      key += '_';
    }
  }
  return key;
}

std::expected<fs::path, std::string> mc_avatar_cache_file_path(std::string_view uuid) {
  const std::string key = TRY(normalize_mc_uuid_cache_key(uuid));
  TRY(cache::ensure_launcher_cache_layout());
  return TRY(cache::avatars_mc_cache_dir()) / (key + ".png");
}

std::expected<fs::path, std::string> avatar_cache_file_path(std::string_view username) {
  const std::string key = normalize_avatar_cache_key(username);
  // Without this check every blank name would share the file ".png".
  if (key.empty()) return std::unexpected("Empty Ely username");
  TRY(cache::ensure_launcher_cache_layout());
  return TRY(cache::avatars_ely_cache_dir()) / (key + ".png");
}

bool is_cache_fresh(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  // A missing file reports through the error code instead of throwing, and counts as not fresh.
  if (ec) return false;
  const auto age = fs::file_time_type::clock::now() - written;
  // A negative age, from a clock set back or a file dated ahead, counts as stale; otherwise such a
  // head would stay fresh until the clock caught up and a day more.
  return age >= fs::file_time_type::duration::zero() && age <= AVATAR_FRESH_FOR;
}

void clear_mc_avatar_cache(std::string_view uuid) {
  // Goes through the same path function as get_mc_avatar, so both agree on the file. Once it is
  // gone there is no stale fallback either: a failed fetch then answers none until a new head is
  // stored.
  auto path = mc_avatar_cache_file_path(uuid);
  if (!path) return;
  std::error_code ignored;
  fs::remove(*path, ignored);
}

std::expected<std::optional<std::string>, std::string> get_mc_avatar(std::string_view uuid,
                                                                     const Wait& wait) {
  const std::string id(infra::text::trim(uuid));
  if (id.empty()) return std::nullopt;
  const fs::path path = TRY(mc_avatar_cache_file_path(id));
  // The lambda borrows the local id and the caller's wait, which is sound because it is called
  // before this function returns.
  return cached_or_rendered_head(path, id, {"Mojang", StaleFallback::yes},
                                 [&] { return fetch_mc_skin_png(id, wait); });
}

std::expected<std::optional<std::string>, std::string> get_ely_avatar(std::string_view username) {
  const std::string name(infra::text::trim(username));
  if (name.empty()) return std::nullopt;
  const fs::path path = TRY(avatar_cache_file_path(name));
  // The fetch uses the name as typed; only the cache key is lower-cased.
  return cached_or_rendered_head(path, name, {"Ely", StaleFallback::no},
                                 [&] { return fetch_ely_texture("skins", name); });
}

}  // namespace services::skins
