// Avatar heads: cutting the face and hat from a skin, the size checks before decoding, and the
// day-long head cache with its stale fallback, against the loopback skin services.
#include "services/skins/avatars.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fakes/skins_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "infra/png.hpp"

namespace {

namespace fs = std::filesystem;
namespace skins = services::skins;
using fakes::Reply;

// Checks how a player's head is cut from a skin and how finished heads are cached on disk. The
// first tests call the renderer and the key functions directly, with skins made in memory. The
// cache tests go through the loopback services: a head is fetched, drawn and stored as a PNG, then
// handed out as a data URL. They set the file's modification time back to make it older and count
// requests to tell a cached answer from a fetched one.
constexpr const char* AVATAR_UUID = "0123abcd456789abcdef0123456789ab";

infra::png::Rgba head_of(const std::string& png) {
  auto image = infra::png::decode_rgba(png);
  EXPECT_TRUE(image) << image.error();
  // On a failed decode an empty image is returned, so the caller's size check fails instead of
  // reading a missing value.
  return image.value_or(infra::png::Rgba{});
}

std::string data_url(const std::string& bytes) {
  return "data:image/png;base64," + infra::base64::encode(bytes);
}

// Every pixel of the 64 x 64 head has this colour.
void expect_uniform(const infra::png::Rgba& head, fakes::Rgba c) {
  ASSERT_EQ(head.width, 64);
  ASSERT_EQ(head.height, 64);
  // Four bytes a pixel: red, green, blue, alpha. The first mismatch leaves this helper, which
  // avoids thousands of failures for one wrong colour, but the calling test goes on.
  for (std::size_t i = 0; i < head.pixels.size(); i += 4) {
    ASSERT_EQ(head.pixels[i], c.r) << i;
    ASSERT_EQ(head.pixels[i + 1], c.g) << i;
    ASSERT_EQ(head.pixels[i + 2], c.b) << i;
    ASSERT_EQ(head.pixels[i + 3], c.a) << i;
  }
}

void age(const fs::path& path, std::chrono::hours hours) {
  // Freshness is judged by the file's modification time, so moving it back stands in for waiting.
  fs::last_write_time(path, fs::file_time_type::clock::now() - hours);
}

// The face on a skin is 8 x 8 pixels, and eight times that gives the 64 x 64 head.
TEST(AvatarHead, HatOverFaceScaledByEight) {
  const fakes::Rgba face{200, 10, 10, 255};
  expect_uniform(
      head_of(skins::render_skin_head_png(fakes::skin_png(64, 64, face, {0, 0, 0, 0})).value()),
      face);
  // The older 64 x 32 layout passes too; an opaque hat replaces the face.
  expect_uniform(
      head_of(skins::render_skin_head_png(fakes::skin_png(64, 32, face, {0, 0, 255, 255})).value()),
      {0, 0, 255, 255});
  // Half-transparent white over opaque black mixes them.
  auto mixed = head_of(
      skins::render_skin_head_png(fakes::skin_png(64, 64, {0, 0, 0, 255}, {255, 255, 255, 128}))
          .value());
  // 255 × 128 / 255 + 0 × 127 / 255 = 128, with one step either way left for rounding.
  EXPECT_NEAR(mixed.pixels[0], 128, 1);
  EXPECT_EQ(mixed.pixels[3], 255);
}

TEST(AvatarHead, RefusesWhatIsNotASkinBeforeDecoding) {
  EXPECT_EQ(skins::render_skin_head_png(fakes::skin_png(64, 8, {}, {})).error(),
            "Unexpected skin dimensions 64x8");
  // A header declaring 5000 x 70 is refused from the header alone; the pixels are garbage.
  std::string huge(infra::png::SIGNATURE);
  // The lengths are given because the literals contain zero bytes, which would otherwise end the
  // strings early. The first four bytes are the chunk's length, 0x0d = 13.
  huge += std::string("\0\0\0\x0dIHDR", 8);
  // Width and height, high byte first: 0x1388 = 5000 and 0x46 = 70.
  huge += std::string("\0\0\x13\x88\0\0\0\x46", 8);
  huge += std::string(64, 'x');
  EXPECT_EQ(skins::render_skin_head_png(huge).error(), "Unexpected skin dimensions 5000x70");
  auto not_png = skins::render_skin_head_png("GIF89a....");
  EXPECT_TRUE(not_png.error().starts_with("Failed to decode skin PNG: ")) << not_png.error();
}

TEST(AvatarKeys, ElyNamesAndMinecraftIds) {
  // Outer spaces go, letters become lower case and the hyphen stays. The inner space, the Cyrillic
  // letter and the dot each become one underscore, although that letter takes two bytes.
  EXPECT_EQ(skins::normalize_avatar_cache_key(" Some-One \xD0\x96x.y "), "some-one__x_y");
  fakes::IsolatedHome home;
  EXPECT_EQ(skins::avatar_cache_file_path("STEVE").value(),
            skins::avatar_cache_file_path("steve").value());
  EXPECT_EQ(skins::avatar_cache_file_path(" ").error(), "Empty Ely username");
  // Dashes and capitals are dropped, so both spellings of an id share one file.
  EXPECT_EQ(skins::mc_avatar_cache_file_path("0123ABCD-4567-89AB-CDEF-0123456789AB").value(),
            home.launcher_dir() / "cache/avatars/mc" / (std::string(AVATAR_UUID) + ".png"));
  // A malformed id is an error, while a blank one is simply no avatar.
  EXPECT_EQ(skins::get_mc_avatar("abc").error(), "Invalid Minecraft UUID");
  EXPECT_EQ(skins::get_mc_avatar("   ").value(), std::nullopt);
}

class AvatarCache : public ::testing::Test {
 protected:
  fs::path mc_file() const {
    return home.launcher_dir() / "cache/avatars/mc" / (std::string(AVATAR_UUID) + ".png");
  }
  // If this count stays the same across a call, the head came from the cache.
  std::size_t profile_requests() const {
    return fake.server.count("GET", std::string("/session/minecraft/profile/") + AVATAR_UUID);
  }
  fakes::IsolatedHome home;
  fakes::SkinsFake fake;
  skins::Wait no_wait = [](std::chrono::milliseconds) {};
};

TEST_F(AvatarCache, FreshHeadServedStaleHeadRefreshedOrKeptWhenFetchingFails) {
  fake.serve_player(AVATAR_UUID, fakes::skin_png(64, 64, {1, 2, 3, 255}, {0, 0, 0, 0}));
  const auto first = skins::get_mc_avatar(AVATAR_UUID, no_wait).value();
  ASSERT_TRUE(first);
  const std::string cached = fakes::read_file(mc_file());
  EXPECT_EQ(*first, data_url(cached));
  expect_uniform(head_of(cached), {1, 2, 3, 255});

  // An hour short of a day, the head still counts as fresh, even when asked for by the dashed
  // spelling.
  age(mc_file(), std::chrono::hours(23));
  EXPECT_EQ(skins::get_mc_avatar("0123ABCD-4567-89AB-CDEF-0123456789AB", no_wait).value(), first);
  EXPECT_EQ(profile_requests(), 1u);

  // A new colour, so that a refreshed head can be told from the old one.
  fake.serve_player(AVATAR_UUID, fakes::skin_png(64, 64, {9, 9, 9, 255}, {0, 0, 0, 0}));
  age(mc_file(), std::chrono::hours(25));
  const auto refreshed = skins::get_mc_avatar(AVATAR_UUID, no_wait).value();
  EXPECT_EQ(profile_requests(), 2u);
  expect_uniform(head_of(fakes::read_file(mc_file())), {9, 9, 9, 255});
  EXPECT_EQ(refreshed, data_url(fakes::read_file(mc_file())));

  // Both roads fail: the day-old head is still better than none.
  fake.server.on_get(std::string("/session/minecraft/profile/") + AVATAR_UUID,
                     {Reply::status_only(500)});
  fake.server.on_get(std::string("/full/512/") + AVATAR_UUID + ".png", {Reply::status_only(500)});
  // The refresh rewrote the file with the current time, so it has to be aged again.
  age(mc_file(), std::chrono::hours(25));
  testing::internal::CaptureStderr();
  EXPECT_EQ(skins::get_mc_avatar(AVATAR_UUID, no_wait).value(), refreshed);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[avatar] using stale cache for '" + std::string(AVATAR_UUID) + "'\n"),
            std::string::npos)
      << lines;

  skins::clear_mc_avatar_cache(AVATAR_UUID);
  EXPECT_FALSE(fs::exists(mc_file()));
  // With the file cleared there is nothing to fall back on: the failed fetch gives an empty
  // answer, not an error.
  EXPECT_EQ(skins::get_mc_avatar(AVATAR_UUID, no_wait).value(), std::nullopt);
}

TEST_F(AvatarCache, BadSkinGivesNullAndNoCacheFile) {
  fake.serve_player(AVATAR_UUID, fakes::skin_png(64, 8, {}, {}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(skins::get_mc_avatar(AVATAR_UUID, no_wait).value(), std::nullopt);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[avatar] failed to build Mojang avatar for '" + std::string(AVATAR_UUID) +
                       "': Unexpected skin dimensions 64x8\n"),
            std::string::npos)
      << lines;
  // A bad skin leaves no file behind that would later be served as a fresh head.
  EXPECT_FALSE(fs::exists(mc_file()));
}

TEST_F(AvatarCache, ElyHeadsFetchTheNameAsTypedAndHaveNoStaleFallback) {
  // The name is trimmed but keeps its capitals in the request; the cache file uses the lower-case
  // form.
  fake.server.on_get("/skins/Steve.png",
                     {Reply::ok(fakes::skin_png(64, 64, {5, 5, 5, 255}, {0, 0, 0, 0}))});
  const auto head = skins::get_ely_avatar(" Steve ").value();
  ASSERT_TRUE(head);
  const fs::path file = home.launcher_dir() / "cache/avatars/ely/steve.png";
  EXPECT_EQ(*head, data_url(fakes::read_file(file)));
  EXPECT_EQ(skins::get_ely_avatar("STEVE").value(), head);  // same file, still fresh
  EXPECT_EQ(fake.server.count("GET", "/skins/Steve.png"), 1u);

  age(file, std::chrono::hours(25));
  // The old head is not used here, unlike with Minecraft heads: a failed refresh gives no avatar.
  EXPECT_EQ(skins::get_ely_avatar("STEVE").value(), std::nullopt);  // /skins/STEVE.png: 404
  EXPECT_EQ(fake.server.count("GET", "/skins/STEVE.png"), 1u);
}

}  // namespace
