// Desktop shortcuts as real desktop entries: validated, and started with gio against a recording
// program so the exact arguments it receives are known.
#include "services/shortcuts/desktop_shortcut.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/temp_dir.hpp"
#include "infra/utf8.hpp"
#include "platform/folders.hpp"
#include "platform/run_program.hpp"
#include "services/game/profiles/instance_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace shortcuts = services::shortcuts;

using profiles_test::created_instance_summary;

TEST(DesktopShortcut, WritesAValidEntryThatStartsTheLauncherWithTheExactArguments) {
  fakes::IsolatedHome home;
  const auto instance = created_instance_summary("Big: \"Quote\" 100%");
  // A launcher path with every character the Exec quoting reserves.
  const fs::path launcher = home / "we ird $dir `x` \\ 'q'" / "quarnel";
  // The program records its arguments under another name and renames the file when it is
  // complete, so the record appears whole.
  const fs::path record = home / "args.txt";
  const fs::path partial = home / "args.txt.part";
  fakes::write_file(launcher, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                  partial.string() + "' && mv '" + partial.string() + "' '" +
                                  record.string() + "'\n");
  fs::permissions(launcher, fs::perms(0755));

  auto path = shortcuts::create_profile_desktop_shortcut("  " + instance.id + " ", launcher);
  ASSERT_TRUE(path) << path.error();
  const fs::path desktop = platform::desktop_dir().value();
  EXPECT_EQ(fs::path(*path), desktop / "Big_ _Quote_ 100% - Quarnel.desktop");
  EXPECT_EQ(fs::status(*path).permissions(), fs::perms(0755));

  auto valid = platform::run_program("desktop-file-validate", {*path}, std::chrono::seconds(30));
  ASSERT_TRUE(valid) << valid.error();
  EXPECT_TRUE(valid->status.success()) << valid->standard_output << valid->standard_error;
  EXPECT_EQ(valid->standard_output, "");

  auto launched = platform::run_program("gio", {"launch", *path}, std::chrono::seconds(30));
  ASSERT_TRUE(launched) << launched.error();
  ASSERT_TRUE(launched->status.success()) << launched->standard_error;
  // gio returns once the program is spawned; the bound only keeps a broken run from hanging.
  for (int i = 0; i < 1200 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fakes::read_file(record), "--launch-profile\n" + instance.id + "\n");

  auto second = shortcuts::create_profile_desktop_shortcut(instance.id, launcher);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(fs::path(*second), desktop / "Big_ _Quote_ 100% - Quarnel (2).desktop");
}

// 140 Cyrillic letters take 280 bytes, past the 255 a file name may have: the file's name is
// cut between two letters, its title in the entry stays whole, and a second one gets a number.
TEST(DesktopShortcut, ALongNameIsCutToFitTheFileSystemWholeLettersKept) {
  fakes::IsolatedHome home;
  std::string name;
  for (int i = 0; i < 140; ++i) name += "Ж";
  const auto instance = created_instance_summary(name);
  for (const char* number : {"", " (2)"}) {
    SCOPED_TRACE(number);
    auto path = shortcuts::create_profile_desktop_shortcut(instance.id, fs::path("/bin/true"));
    ASSERT_TRUE(path) << path.error();
    const std::string file = fs::path(*path).filename().string();
    EXPECT_LE(file.size(), 255u);
    EXPECT_TRUE(file.ends_with(std::string(" - Quarnel") + number + ".desktop")) << file;
    EXPECT_TRUE(file.starts_with("ЖЖЖ")) << file;
    EXPECT_TRUE(infra::utf8::is_valid(file));
    EXPECT_NE(fakes::read_file(*path).find("Name=" + instance.name + " - Quarnel\n"),
              std::string::npos);
  }
}

TEST(DesktopShortcut, RefusesWhatNamesNoInstance) {
  fakes::IsolatedHome home;
  EXPECT_EQ(shortcuts::create_profile_desktop_shortcut("   ", fs::path("/bin/true")).error(),
            "Не указан идентификатор сборки");
  EXPECT_EQ(shortcuts::create_profile_desktop_shortcut("nope", fs::path("/bin/true")).error(),
            "Сборка не найдена");
  EXPECT_EQ(shortcuts::sanitize_shortcut_base_name("a/b:c\x7f\t"), "a_b_c__");
  EXPECT_EQ(shortcuts::desktop_exec_argument("a \"b\" $c %d \\e"), R"("a \\"b\\" \\$c %%d \\\\e")");
}

}  // namespace
