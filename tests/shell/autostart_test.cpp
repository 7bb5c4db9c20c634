/*
 * Checks the desktop entry that starts the program at login: how its path is quoted, its exact
 * text, and the on/off state that the entry file holds. The state test switches one agent on and
 * off and queries it after each step. Some steps write the entry by hand, to see how is_enabled
 * reads text that enable did not produce.
 */
#include "shell/autostart.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"

namespace {

TEST(ShellAutostart, ExecQuotingKeepsThePathOneArgument) {
  struct Case {
    const char* path;
    const char* quoted;
  };
  // The expected values are raw strings, so each backslash in them is a real one. A special
  // character gets two, because the entry format unescapes the value once before the command's
  // quotes are read; a backslash itself therefore becomes four. A percent sign is doubled, since a
  // single one starts a field code in Exec.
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
  // The query can also fail with an error. Comparing with false demands a successful answer, which
  // a plain EXPECT_FALSE would not.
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

  // A line break in the path would end the Exec line early and let the rest read as another line
  // of the entry, so enable refuses it.
  shell::XdgAutoLaunch odd("Quarnel", "/usr/bin/quar\nnel", dir.path() / "autostart");
  EXPECT_FALSE(odd.enable());
}

// The entry is read within its bound: at it, a switch-off on its last line counts; one byte past
// it, the query fails naming the entry and the bound.
TEST(ShellAutostart, AnEntryPastItsBoundIsRefusedNamingIt) {
  fakes::TempDir dir;
  shell::XdgAutoLaunch agent("Quarnel", "/usr/bin/quarnel", dir.path() / "autostart");
  const std::string last = "Hidden=true\n";
  for (const std::uint64_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    std::string text = "[Desktop Entry]\nComment=";
    // The resize length counts the heading already in text. Adding the line break and the 12 bytes
    // of last brings the file to exactly the bound plus extra.
    text.resize(infra::body_bounds::MAX_AUTOSTART_ENTRY_BYTES + extra - last.size() - 1, 'x');
    fakes::write_file(agent.entry_path(), text + "\n" + last);
    const auto enabled = agent.is_enabled();
    // The word "read" stands in for a missing error, so an unexpected success shows as a failed
    // comparison. At the bound, a reader that dropped the tail would miss the Hidden line.
    if (extra)
      EXPECT_EQ(enabled ? "read" : enabled.error(),
                "autostart: cannot read " + agent.entry_path().string() + ": Файл " +
                    agent.entry_path().string() + " больше 64 КиБ");
    else
      EXPECT_EQ(enabled, false);
  }
}

}  // namespace
