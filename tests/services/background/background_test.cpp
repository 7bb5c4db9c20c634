// The background picture in an isolated data folder: stored copy, setting, data URI, clearing.
#include "services/background/background.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "services/game/settings/store.hpp"

namespace {

namespace fs = std::filesystem;
namespace bg = services::background;

// Loads the settings from disk on every call, so the checks see what was persisted and not a value
// held in memory. An empty optional means that no picture is chosen.
std::optional<std::string> stored_setting() {
  return services::game::settings::load_settings_from_disk().background_image_url;
}

TEST(Background, StoresACopyServesItAsADataUriAndClearsOnlyItsOwnCopy) {
  fakes::IsolatedHome home;
  fakes::write_file(home / "Photo.JPEG", "jpeg-bytes");
  auto stored = bg::set_background_image(home / "Photo.JPEG");
  ASSERT_TRUE(stored) << stored.error();
  const fs::path copy = home.launcher_dir() / "background.JPEG";
  EXPECT_EQ(*stored, copy.string());
  EXPECT_EQ(stored_setting(), copy.string());
  // The result has two layers: value() opens the success or error layer, and the optional inside
  // says whether there is a picture. The name keeps its upper-case JPEG, yet the type comes out as
  // image/jpeg.
  EXPECT_EQ(bg::get_background_data_uri().value(),
            "data:image/jpeg;base64," + infra::base64::encode("jpeg-bytes"));

  // Choosing the stored picture itself keeps its bytes.
  ASSERT_TRUE(bg::set_background_image(copy));
  // Source and target are the same path here, so a copy that emptied its target first would lose
  // the picture.
  EXPECT_EQ(fakes::read_file(copy), "jpeg-bytes");

  fakes::write_file(home / "noext", "raw");
  ASSERT_EQ(bg::set_background_image(home / "noext").value(),
            (home.launcher_dir() / "background.png").string());
  // A source without an extension is stored as .png, and the data URI type follows that name,
  // since the bytes "raw" are no PNG.
  EXPECT_TRUE(bg::get_background_data_uri().value()->starts_with("data:image/png;base64,"));
  EXPECT_TRUE(fs::exists(copy));  // an earlier choice under another extension stays

  EXPECT_EQ(bg::set_background_image(home / "missing.png").error(), "Файл не найден.");
  ASSERT_TRUE(bg::set_background_image(std::nullopt));
  // The refused choice above did not stop the clear from removing background.png, the copy made by
  // the last successful choice.
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "background.png"));
  EXPECT_EQ(stored_setting(), std::nullopt);
  EXPECT_EQ(bg::get_background_data_uri().value(), std::nullopt);
}

TEST(Background, ClearingNeverDeletesAFileTheLauncherDidNotStore) {
  fakes::IsolatedHome home;
  auto settings = services::game::settings::load_settings_from_disk();
  // One file lies outside the launcher folder, one is inside it under another name, and one has
  // the right name but sits in a subfolder. Neither the folder nor the name alone makes a file the
  // launcher's own.
  for (const fs::path& user_file : {home / "mine.png", home.launcher_dir() / "settings.json",
                                    home.launcher_dir() / "sub" / "background.png"}) {
    SCOPED_TRACE(user_file.string());
    if (!fs::exists(user_file)) fakes::write_file(user_file, "keep");
    // Writing the setting directly bypasses set_background_image, which would have made a copy.
    // The clear changes the disk but not this variable, so the path is set again in each pass.
    settings.background_image_url = user_file.string();
    ASSERT_TRUE(services::game::settings::save_settings_to_disk(settings));
    ASSERT_TRUE(bg::set_background_image(std::nullopt));
    EXPECT_TRUE(fs::exists(user_file));
    EXPECT_EQ(stored_setting(), std::nullopt);
  }
  // A GIF is never read, a missing file is no error.
  settings.background_image_url = (home / "anim.GIF").string();
  // The file exists, so the empty answer comes from its extension, matched here in upper case.
  fakes::write_file(home / "anim.GIF", "gif");
  ASSERT_TRUE(services::game::settings::save_settings_to_disk(settings));
  EXPECT_EQ(bg::get_background_data_uri().value(), std::nullopt);
  settings.background_image_url = (home / "gone.png").string();
  ASSERT_TRUE(services::game::settings::save_settings_to_disk(settings));
  EXPECT_EQ(bg::get_background_data_uri().value(), std::nullopt);
}

}  // namespace
