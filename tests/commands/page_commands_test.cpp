// The page calls native commands through a typed map (web/src/bridge/commands.ts); every name
// in it must be a command of the native table, or one whose subsystem has not landed yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "commands/registry.hpp"
#include "fakes/temp_dir.hpp"

namespace {

// Commands the page already calls (and whose failures it tolerates) before their subsystems
// register them. A name leaves this list when it lands; the test fails until it does.
const std::set<std::string> not_registered_yet = {};

std::set<std::string> page_command_names() {
  const std::string source = fakes::read_file(std::filesystem::path(QUARNEL_PROJECT_DIR) / "web" /
                                              "src" / "bridge" / "commands.ts");
  const std::regex entry(R"(\n  ([a-z_]+): \{ args:)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), entry);
       it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

TEST(PageCommands, EveryNameInThePageMapIsANativeCommand) {
  const auto names = page_command_names();
  ASSERT_GT(names.size(), 30u) << "the command map was not read";
  const auto table = commands::build_command_table();
  for (const auto& name : names) {
    const bool registered = table.find(name) != nullptr;
    if (not_registered_yet.contains(name))
      EXPECT_FALSE(registered) << name << " is registered now: take it off the waiting list";
    else
      EXPECT_TRUE(registered) << "the page calls `" << name << "`, which the native table lacks";
  }
}

}  // namespace
