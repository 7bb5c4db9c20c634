#include "shell/autostart.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

TEST(ShellAutostart, ExecQuotingKeepsThePathOneArgument) {
  struct Case {
    const char* path;
    const char* quoted;
  };
  const Case cases[] = {
      {"/usr/bin/quarnel", R"("/usr/bin/quarnel")"},
      {"/opt/My Apps/quarnel", R"("/opt/My Apps/quarnel")"},
      {"/opt/$HOME/`x`/\"q\"", R"("/opt/\\$HOME/\\`x\\`/\\"q\\"")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/quarnel", R"("/opt/100%%/quarnel")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shell::quote_exec_argument(c.path), c.quoted);
  }
}

TEST(ShellAutostart, EntryStartsTheProgramWithoutArguments) {
  EXPECT_EQ(shell::autostart_entry_text("Quarnel", "/opt/Quarnel App/quarnel"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Quarnel\nComment=Quarnel startup "
            "script\n"
            "Exec=\"/opt/Quarnel App/quarnel\"\nStartupNotify=false\nTerminal=false\n");
}

TEST(ShellAutostart, EnableQueryDisable) {
  fakes::TempDir dir;
  shell::XdgAutoLaunch agent("Quarnel", "/usr/bin/quarnel", dir.path() / "autostart");
  EXPECT_EQ(agent.is_enabled(), false);
  ASSERT_TRUE(agent.enable());
  EXPECT_EQ(agent.is_enabled(), true);
  EXPECT_EQ(agent.entry_path(), dir.path() / "autostart" / "Quarnel.desktop");
  EXPECT_NE(fakes::read_file(agent.entry_path()).find("Exec=\"/usr/bin/quarnel\""),
            std::string::npos);
  ASSERT_TRUE(agent.disable());
  EXPECT_EQ(agent.is_enabled(), false);
  EXPECT_TRUE(agent.disable());  // already off

  // A session manager's switch-off counts as disabled.
  fakes::write_file(agent.entry_path(), "[Desktop Entry]\nHidden=true\n");
  EXPECT_EQ(agent.is_enabled(), false);

  shell::XdgAutoLaunch odd("Quarnel", "/usr/bin/quar\nnel", dir.path() / "autostart");
  EXPECT_FALSE(odd.enable());
}

}  // namespace
