/*
 * Checks the screenshots of one instance: how names become paths in its folder, what is listed,
 * and how files are read, shrunk, opened and deleted. The fixture adds an instance, the tests put
 * files in its folder and call the service by instance id and file name. Thumbnails are checked
 * through the size in the JPEG they return, not byte by byte, and opening goes to a recorder
 * instead of a viewer.
 */
#include "services/game/screenshots/screenshots.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include "fakes/recording_opener.hpp"
#include "infra/base64.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace shots = services::game::screenshots;

void write_png(const fs::path& path, int w, int h, int channels) {
  // The cast comes first so that the whole product is computed as size_t. An 8 by 8 picture with 3
  // channels takes 192 bytes, 24 to a row.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * channels, 128);
  ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels));
}

struct Decoded {
  int width = 0, height = 0, channels = 0;
};

// Width, height and channels of the JPEG inside a data URI.
Decoded jpeg_of(const std::string& uri) {
  const std::string prefix = "data:image/jpeg;base64,";
  EXPECT_TRUE(uri.starts_with(prefix)) << uri.substr(0, 40);
  // Text that is not base64 becomes an empty string, which the header check below then rejects.
  const auto bytes = infra::base64::decode(uri.substr(prefix.size())).value_or("");
  Decoded d;
  EXPECT_TRUE(stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                    static_cast<int>(bytes.size()), &d.width, &d.height,
                                    &d.channels));
  return d;
}

class Screenshots : public ::testing::Test {
 protected:
  Screenshots()
      : folder(instances.add("inst", profiles_test::config_json("inst")) / "screenshots") {}
  // Declared before folder because members are initialised in this order and folder is built from
  // what instances.add returns.
  profiles_test::Instances instances;
  fs::path folder;
};

TEST_F(Screenshots, NamesResolveInsideTheFolder) {
  // Only the last part of the name counts, so "sub/" is dropped, and so is a trailing slash.
  EXPECT_EQ(*shots::resolve_screenshot_path("inst", "sub/shot.png"), folder / "shot.png");
  EXPECT_EQ(*shots::resolve_screenshot_path("inst", "shot.png/"), folder / "shot.png");
  for (const char* bad : {"..", "", "/", ".", "a/..", "a\\b.png", "../.."}) {
    SCOPED_TRACE(bad);
    const auto resolved = shots::resolve_screenshot_path("inst", bad);
    // A name that was wrongly accepted puts its path into the comparison, so the failure shows
    // where it would have led.
    EXPECT_EQ(resolved ? resolved->string() : resolved.error(), "Недопустимое имя файла");
  }
  for (const char* id : {"..", "a/b"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(shots::list_screenshots(id).error(), "Недопустимый путь");
  }
  // The refused ids must not have had a folder made for them outside an instance.
  EXPECT_FALSE(fs::exists(instances.root() / "screenshots"));

  // Two dots inside a name are an ordinary name: listed, shown and deleted like any other.
  write_png(folder / "shot..1.png", 8, 8, 3);
  ASSERT_EQ(shots::list_screenshots("inst")->at(0).name, "shot..1.png");
  const auto thumbnail = shots::get_screenshot_thumbnail("inst", "sub/shot..1.png", 64);
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  ASSERT_TRUE(*thumbnail);
  // 8 pixels stay 8 under a bound of 64: small pictures are not enlarged.
  EXPECT_EQ(jpeg_of(**thumbnail).width, 8);
  const auto deleted = shots::delete_screenshot("inst", "shot..1.png");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_FALSE(fs::exists(folder / "shot..1.png"));

  // Requests are held between 64 and 2048, and no request means 256.
  EXPECT_EQ(shots::thumbnail_bound(10), 64u);
  EXPECT_EQ(shots::thumbnail_bound(5000), 2048u);
  EXPECT_EQ(shots::thumbnail_bound(std::nullopt), 256u);
}

TEST_F(Screenshots, ListReadDeleteAndOpen) {
  EXPECT_TRUE(shots::list_screenshots("inst")->empty());
  EXPECT_TRUE(fs::is_directory(folder));
  fakes::write_file(folder / "SHOT.PNG", "png");
  fakes::write_file(folder / "b.JPG", "jpg");
  fakes::write_file(folder / "noext", "raw");
  fakes::write_file(folder / "c.gif", "gif");
  auto listed = shots::list_screenshots("inst");
  ASSERT_TRUE(listed);
  // SHOT.PNG and b.JPG are listed, so the case of the extension does not matter. The other two are
  // left out of the list but can still be read or opened by name below.
  ASSERT_EQ(listed->size(), 2u);

  // The file's bytes are passed on without decoding, as "jpg" is no picture. The type follows the
  // extension, and a name without one counts as PNG.
  EXPECT_EQ(**shots::get_screenshot_data_uri("inst", "b.JPG"),
            "data:image/jpeg;base64," + infra::base64::encode("jpg"));
  EXPECT_TRUE(
      (**shots::get_screenshot_data_uri("inst", "noext")).starts_with("data:image/png;base64,"));
  // A missing file is an empty value when reading, but an error when deleting, as the end of this
  // test shows.
  EXPECT_EQ(*shots::get_screenshot_data_uri("inst", "missing.png"), std::nullopt);
  EXPECT_EQ(*shots::get_screenshot_thumbnail("inst", "missing.png", std::nullopt), std::nullopt);

  fakes::RecordingOpener opener;
  ASSERT_TRUE(shots::open_screenshot(opener, "inst", "c.gif"));
  ASSERT_TRUE(shots::open_screenshots_folder(opener, "inst"));
  EXPECT_EQ(opener.opened, (std::vector<fs::path>{folder / "c.gif", folder}));
  opener.failure = "no viewer";
  EXPECT_EQ(shots::open_screenshot(opener, "inst", "c.gif").error(),
            "Не удалось открыть файл: no viewer");

  ASSERT_TRUE(shots::delete_screenshot("inst", "c.gif"));
  EXPECT_FALSE(fs::exists(folder / "c.gif"));
  EXPECT_EQ(shots::delete_screenshot("inst", "c.gif").error(), "Скриншот не найден");
}

TEST_F(Screenshots, ThumbnailsFitTheBound) {
  fs::create_directories(folder);
  write_png(folder / "wide.png", 1920, 1080, 3);
  write_png(folder / "small.png", 100, 50, 4);
  const Decoded wide = jpeg_of(**shots::get_screenshot_thumbnail("inst", "wide.png", std::nullopt));
  // The longer side is brought to the bound and the other follows: 1080 × 256 / 1920 = 144.
  EXPECT_EQ(wide.width, 256);
  EXPECT_EQ(wide.height, 144);
  const Decoded small = jpeg_of(**shots::get_screenshot_thumbnail("inst", "small.png", 256));
  EXPECT_EQ(small.width, 100);
  EXPECT_EQ(small.height, 50);
  EXPECT_EQ(small.channels, 3);  // alpha dropped

  std::vector<std::uint8_t> rgb(64 * 32 * 3, 200);
  std::uint8_t* webp = nullptr;
  // The encoder allocates the output and returns 0 on failure. The bytes are copied into the file
  // before WebPFree releases them.
  const std::size_t size = WebPEncodeRGB(rgb.data(), 64, 32, 64 * 3, 80, &webp);
  ASSERT_GT(size, 0u);
  fakes::write_file(folder / "shot.webp", std::string(reinterpret_cast<char*>(webp), size));
  WebPFree(webp);
  const Decoded from_webp = jpeg_of(**shots::get_screenshot_thumbnail("inst", "shot.webp", 64));
  EXPECT_EQ(from_webp.width, 64);
  EXPECT_EQ(from_webp.height, 32);

  fakes::write_file(folder / "broken.png", "not an image");
  EXPECT_TRUE(shots::get_screenshot_thumbnail("inst", "broken.png", 64)
                  .error()
                  .starts_with("Не удалось открыть скриншот: "));
}

TEST_F(Screenshots, HugeDeclaredSizeIsNotDecoded) {
  // A PNG signature and a header declaring 11000 × 10000 pixels, with no image data at all.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The lengths are given explicitly because the text contains zero bytes, at which a plain
  // literal would end. The chunk length 0x0d is the 13 bytes of the header that follow.
  png += std::string("\0\0\0\x0dIHDR", 8);
  png += std::string("\0\0\x2a\xf8\0\0\x27\x10\x08\x02\0\0\0", 13);
  png += std::string("\0\0\0\0", 4);
  fakes::write_file(folder / "huge.png", png);
  // Decoded at 3 bytes a pixel this would take 330 million bytes. The message names the size, so
  // the refusal comes from the header, before any pixel data is needed.
  auto thumbnail = shots::get_screenshot_thumbnail("inst", "huge.png", std::nullopt);
  ASSERT_FALSE(thumbnail);
  EXPECT_EQ(thumbnail.error(), "Не удалось открыть скриншот: image too large: 11000x10000");
}

}  // namespace
