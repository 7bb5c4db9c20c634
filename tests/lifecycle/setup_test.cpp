/*
 * Runs the whole start-up step once against an isolated home and checks each of its effects. The
 * test first plants a stale credential and a leftover modpack, then passes a command line that
 * names both a modpack and a profile. The one call to on_setup must stash both requests, clear the
 * leftovers, create the game folder and call the theme hook.
 */
#include "lifecycle/setup.hpp"

#include <gtest/gtest.h>

#include "app/mrpack_open.hpp"
#include "app/profile_launch.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "platform/credential_store.hpp"

namespace {

TEST(LifecycleSetup, StashesTheCommandLineAndRunsEveryStep) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;  // no icon, so no tray: the step goes on
  app::PendingMrpackOpen mrpack;
  app::PendingProfileLaunch profile;
  int themes = 0;
  const std::vector<std::string> argv = {"/usr/bin/quarnel", "/a/b.MRPACK", "--launch-profile",
                                         "abc"};
  // Tokens a run left behind for a profile.json that is no longer there.
  const auto credentials = home.launcher_dir() / "credentials";
  // The home has no profile.json, so these tokens belong to no existing file and must be removed.
  ASSERT_TRUE(platform::credentials::open_store(credentials)
                  .value()
                  ->write("profile.json", R"({"k": {"ely_access_token": "stale"}})"));
  // A pack that a killed import left in the cache.
  const auto left = home.launcher_dir() / "cache/tmp/modrinth_modpacks/1-pack.mrpack";
  fakes::write_file(left, "pack");
  // Capturing starts right before the call, so the comparison below also shows that no other step
  // printed a message.
  testing::internal::CaptureStderr();
  lifecycle::on_setup(app, mrpack, profile, argv,
                      {.ensure_example_theme = [&](const auto&) { ++themes; }});
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[Quarnel] tray: default window icon missing\n");
  // The path keeps the upper-case extension it was given.
  EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(mrpack), "/a/b.MRPACK");
  EXPECT_EQ(app::profile_launch::take_pending_profile_launch(profile), "abc");
  EXPECT_EQ(themes, 1);
  EXPECT_TRUE(std::filesystem::is_directory(home.launcher_dir() / "game"));
  // At start-up the requests wait in their slots to be taken; nothing is announced as an event.
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(fakes::read_file(credentials / "credentials.json").find("stale"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(left));
}

}  // namespace
