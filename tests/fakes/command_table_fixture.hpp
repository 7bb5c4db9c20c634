#pragma once
// A command table of one subsystem with a headless application, called as the page calls it.
#include <gtest/gtest.h>

#include <string>

#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "commands/command_table.hpp"
#include "commands/context.hpp"
#include "fakes/command_job.hpp"
#include "fakes/recording_app_handle.hpp"

namespace fakes {

class CommandTableFixture : public ::testing::Test {
 protected:
  explicit CommandTableFixture(void (*register_commands)(commands::CommandTable&)) {
    register_commands(table);
  }

  commands::Result call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    const commands::Command* command = table.find(name);
    if (!command) return std::unexpected("no command " + name);
    const CommandJob job;  // as the dispatcher runs each command of the page
    return command->handler(commands::Args(command->name, args), context);
  }

  RecordingAppHandle app;
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch launch;
  commands::Context context{app, mrpack, launch};
  commands::CommandTable table;
};

}  // namespace fakes
