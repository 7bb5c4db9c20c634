#include "lifecycle/setup.hpp"

#include <gtest/gtest.h>

#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"

namespace {

TEST(LifecycleSetup, StashesTheCommandLineAndRunsEveryStep) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;  // no icon, so no tray: the step goes on
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile;
  int themes = 0;
  const std::vector<std::string> argv = {"/usr/bin/quarnel", "/a/b.MRPACK", "--launch-profile",
                                         "abc"};
  testing::internal::CaptureStderr();
  lifecycle::on_setup(app, mrpack, profile, argv,
                      {.ensure_example_theme = [&](const auto&) { ++themes; }});
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[Quarnel] tray: default window icon missing\n");
  EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(mrpack), "/a/b.MRPACK");
  EXPECT_EQ(app::profile_launch::take_pending_profile_launch(profile), "abc");
  EXPECT_EQ(themes, 1);
  EXPECT_TRUE(std::filesystem::is_directory(home.launcher_dir() / "game"));
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
