/*
 * Checks which folders the platform layer picks from the environment and from user-dirs.dirs. The
 * tests work in a fakes::IsolatedHome, whose "home" folder stands as $HOME, and change the
 * variables or write the file before asking, so a lookup has to see the state at the time of the
 * call. A missing answer is std::nullopt, as when HOME is gone and no usable XDG variable replaces
 * it.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/guarded_pipe.hpp"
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
  // XDG_DATA_HOME was unset above, so without HOME nothing is left to build the data folder from;
  // with the variable still set this would not test the missing home.
  EXPECT_EQ(platform::home_dir(), std::nullopt);
  EXPECT_EQ(platform::data_dir(), std::nullopt);
  EXPECT_EQ(platform::desktop_dir(), std::nullopt);
  EXPECT_EQ(platform::download_dir(), std::nullopt);
}

TEST(Folders, UserDirsFileGivesDesktopAndDownload) {
  struct Case {
    const char* name;
    // An optional, because a missing file is a case of its own, apart from a file that lacks the
    // keys.
    std::optional<std::string> file;  // none: no user-dirs.dirs
    std::string desktop;              // relative to $HOME unless absolute
    std::string download;
  };
  // In "$HOMEdl" the variable is not followed by a slash, so the value counts as relative and
  // gives Downloads.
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
    // An empty name means the home itself: h / "" would add a trailing slash and compare unequal
    // to h. An absolute name replaces h in h / v, so "/srv/desk" stays as it is.
    auto expect = [&](const std::string& v) { return v.empty() ? h : h / v; };
    EXPECT_EQ(platform::desktop_dir(), expect(c.desktop));
    EXPECT_EQ(platform::download_dir(), expect(c.download));
  }
}

// user-dirs.dirs is read within its bound: at it, a folder set on its last line is taken; one
// byte past it, or a pipe in its place (refused at once, never waited on), the file is left
// unread, said on stderr naming it, and the folders under $HOME are taken.
TEST(Folders, AUserDirsFilePastItsBoundOrNotARegularFileIsLeftUnread) {
  fakes::IsolatedHome home;
  const fs::path h = home / "home";
  const fs::path file = home / "xdg-config/user-dirs.dirs";
  const std::string line = "XDG_DESKTOP_DIR=\"$HOME/Wide\"\n";
  for (const std::uint64_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    std::string text = "# comment\n#";
    // The filler extends a comment line, so it sets no key. The last line has 29 bytes and its
    // separating newline one, so text is the bound less 30, plus extra, and the whole file is
    // exactly the bound plus extra.
    text.resize(platform::MAX_USER_DIRS_FILE_BYTES + extra - line.size() - 1, 'x');
    fakes::write_file(file, text + "\n" + line);
    testing::internal::CaptureStderr();
    const auto desktop = platform::desktop_dir();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(desktop, extra ? h / "Desktop" : h / "Wide");
    EXPECT_EQ(said,
              extra ? "[Quarnel] Файл " + file.string() + " больше 64 КиБ: не прочитан\n" : "");
  }
  // The pipe goes to the same path, so the regular file has to leave first.
  fs::remove(file);
  const fakes::GuardedPipe pipe(file, line);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::desktop_dir(), h / "Desktop");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Quarnel] Файл " + file.string() + " не является обычным файлом: не прочитан\n");
}

}  // namespace
