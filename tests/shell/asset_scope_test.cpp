/*
 * Checks which files a page may load from the data folder and the instances folder, and how a URL
 * path becomes a file path. SetUp writes a small tree to disk, since links, folders and missing
 * files can only be told apart on a real file system. The cases then ask resolve_allowed about
 * single paths against the same two roots.
 */
#include "shell/asset_scope.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using shell::asset_scope::resolve_allowed;

// A data folder with a theme, a background, the accounts file and a game root with an instance.
class AssetScopeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.path() / "data" / "Quarnel";
    fakes::write_file(data / "themes" / "neon" / "bg.png", "png");
    fakes::write_file(data / "background.jpg", "jpg");
    fakes::write_file(data / "accounts.json", "{\"tokens\":\"secret\"}");
    fakes::write_file(data / "nested" / "background.png", "png");
    instances = dir.path() / "game" / "instances";
    fakes::write_file(instances / "pack" / "icon.png", "png");
    fakes::write_file(instances / "pack" / "mods" / "ICON.PNG", "png");
    fakes::write_file(instances / "pack" / "config.json", "{}");
    fakes::write_file(dir.path() / "outside.txt", "x");
    // Both paths have to be set by now. They are sibling trees under the temp folder, so
    // outside.txt lies in neither root.
    roots = {data, instances};
  }
  fakes::TempDir dir;
  fs::path data, instances;
  shell::asset_scope::Roots roots;
};

TEST_F(AssetScopeFixture, OnlyTheFilesThePageShowsAreServed) {
  struct Case {
    fs::path path;
    bool allowed;
  };
  // The ".." row starts under themes but ends at data/accounts.json, so comparing path prefixes as
  // text would wrongly admit it. ICON.PNG shows that the case of the extension does not matter.
  // missing.png has an accepted place and extension but was not written, so it is refused.
  const Case cases[] = {
      {data / "themes" / "neon" / "bg.png", true},
      {data / "background.jpg", true},
      {instances / "pack" / "icon.png", true},
      {instances / "pack" / "mods" / "ICON.PNG", true},
      {data / "accounts.json", false},
      {data / "nested" / "background.png", false},
      {instances / "pack" / "config.json", false},
      {data / "themes" / "neon" / ".." / ".." / "accounts.json", false},
      {data / "themes", false},
      {dir.path() / "outside.txt", false},
      {data / "themes" / "missing.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(resolve_allowed(c.path, roots).has_value(), c.allowed);
  }
}

TEST_F(AssetScopeFixture, LinksAreResolvedBeforeTheCheck) {
  // The link has an accepted place and extension, so the refusal can only come from its target,
  // the accounts file.
  fs::create_symlink(data / "accounts.json", data / "themes" / "neon" / "steal.png");
  fs::create_symlink(data / "themes" / "neon" / "bg.png", dir.path() / "link-to-theme.png");
  EXPECT_FALSE(resolve_allowed(data / "themes" / "neon" / "steal.png", roots));
  // A link from outside to an allowed file serves that file.
  auto resolved = resolve_allowed(dir.path() / "link-to-theme.png", roots);
  ASSERT_TRUE(resolved);
  // The expected path is made canonical too, because the temp folder may itself be reached through
  // a link.
  EXPECT_EQ(*resolved, fs::canonical(data / "themes" / "neon" / "bg.png"));
}

TEST(ShellAssetScope, UrlPathsNameAbsolutePaths) {
  using shell::asset_scope::path_from_url_path;
  // The first slash belongs to the URL and is dropped; the encoded one after it begins the file
  // path. So "/%2Fhome%2Fu%2Fa%20b.png" gives "/home/u/a b.png", while "/relative.png" leaves a
  // relative path and is refused.
  EXPECT_EQ(path_from_url_path("/%2Fhome%2Fu%2Fa%20b.png"), fs::path("/home/u/a b.png"));
  EXPECT_EQ(path_from_url_path("/%2Fhome%2Fu%2Fbg.png?v=2"), fs::path("/home/u/bg.png"));
  EXPECT_FALSE(path_from_url_path("/relative.png"));
  // %00 decodes to a NUL, which would cut the path short in system calls that take C strings.
  EXPECT_FALSE(path_from_url_path("/%2Fa%00b"));
}

}  // namespace
