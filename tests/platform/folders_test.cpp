#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Folders, XdgBaseFoldersAndHomeFallbacks) {
  fakes::IsolatedHome home;
  const fs::path h = home / "home";
  EXPECT_EQ(platform::home_dir(), h);
  EXPECT_EQ(platform::data_dir(), home.data_home());
  EXPECT_EQ(platform::cache_dir(), home / "xdg-cache");
  EXPECT_EQ(platform::config_dir(), home / "xdg-config");

  // Unset, empty or relative variables fall back to the folders under $HOME.
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_CACHE_HOME", "", 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(platform::data_dir(), h / ".local/share");
  EXPECT_EQ(platform::cache_dir(), h / ".cache");
  EXPECT_EQ(platform::config_dir(), h / ".config");

  ::unsetenv("HOME");
  EXPECT_EQ(platform::home_dir(), std::nullopt);
  EXPECT_EQ(platform::data_dir(), std::nullopt);
  EXPECT_EQ(platform::desktop_dir(), std::nullopt);
  EXPECT_EQ(platform::download_dir(), std::nullopt);
}

TEST(Folders, UserDirsFileGivesDesktopAndDownload) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no user-dirs.dirs
    std::string desktop;              // relative to $HOME unless absolute
    std::string download;
  };
  const Case cases[] = {
      {"no file", std::nullopt, "Desktop", "Downloads"},
      {"localised names",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n",
       "Рабочий стол", "Загрузки"},
      {"absolute and unquoted", "XDG_DESKTOP_DIR=/srv/desk\nXDG_DOWNLOAD_DIR=\"/srv/dl\"\n",
       "/srv/desk", "/srv/dl"},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n", "", ""},
      {"relative values ignored", "XDG_DESKTOP_DIR=\"desk\"\nXDG_DOWNLOAD_DIR=\"$HOMEdl\"\n",
       "Desktop", "Downloads"},
      {"later line wins", "XDG_DOWNLOAD_DIR=\"$HOME/old\"\nXDG_DOWNLOAD_DIR=\"$HOME/new\"\n",
       "Desktop", "new"},
      {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n#XDG_DESKTOP_DIR=\"/x\"\n", "Desktop",
       "Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::IsolatedHome home;
    const fs::path h = home / "home";
    if (c.file) fakes::write_file(home / "xdg-config/user-dirs.dirs", *c.file);
    auto expect = [&](const std::string& v) { return v.empty() ? h : h / v; };
    EXPECT_EQ(platform::desktop_dir(), expect(c.desktop));
    EXPECT_EQ(platform::download_dir(), expect(c.download));
  }
}

}  // namespace
