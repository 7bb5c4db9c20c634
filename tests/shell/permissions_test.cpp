#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace {

using shell::permissions::allowed;
using shell::permissions::Grant;

TEST(ShellPermissions, GrantCountsMatchTheCapabilities) {
  int both = 0, main_only = 0, console_only = 0;
  for (const auto& op : shell::permissions::granted_operations()) {
    both += op.grant == Grant::both;
    main_only += op.grant == Grant::main_only;
    console_only += op.grant == Grant::console_only;
  }
  EXPECT_EQ(both, 92);
  EXPECT_EQ(main_only, 23);
  EXPECT_EQ(console_only, 1);
}

TEST(ShellPermissions, EachWindowGetsItsOwnGrants) {
  struct Case {
    const char* label;
    const char* command;
    bool allowed;
  };
  const Case cases[] = {
      {"main", "plugin:window|start_dragging", true},
      {"game-console", "plugin:window|start_dragging", false},
      {"main", "plugin:window|simulate_file_drop", true},
      {"game-console", "plugin:window|simulate_file_drop", false},
      {"main", "plugin:window|set_title", false},
      {"game-console", "plugin:window|set_title", true},
      {"main", "plugin:opener|open_url", true},
      {"game-console", "plugin:opener|open_url", false},
      {"game-console", "plugin:window|minimize", true},
      {"game-console", "plugin:event|emit", true},
      {"main", "plugin:http|fetch", true},
      {"game-console", "plugin:http|fetch", false},
      {"main", "plugin:webview|create_webview_window", true},
      // Refused to every page.
      {"main", "plugin:window|hide", false},
      {"main", "plugin:window|show", false},
      {"main", "plugin:window|set_size", false},
      {"main", "plugin:opener|open_path", false},
      {"main", "plugin:autostart|enable", false},
      {"main", "plugin:window|minimize ", false},
      // A window without a capability gets nothing.
      {"other", "plugin:window|minimize", false},
      {"", "plugin:app|version", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.command);
    EXPECT_EQ(allowed(c.label, c.command), c.allowed);
  }
}

TEST(ShellPermissions, RefusalMessageNamesTheCommand) {
  EXPECT_EQ(shell::permissions::not_allowed_message("plugin:window|hide"),
            "Command plugin:window|hide not allowed by ACL");
  EXPECT_TRUE(shell::permissions::is_plugin_command("plugin:app|name"));
  EXPECT_FALSE(shell::permissions::is_plugin_command("get_settings"));
}

}  // namespace
