/*
 * Checks what the launcher does when it is started a second time, when a window is asked to close,
 * when files are opened through it, and when it exits. A recording app handle stands in for the
 * desktop and keeps the events, window actions and exit code that the tests compare. The hooks
 * replace the work on play time and Discord with counters or a list, which makes the number and
 * order of calls visible.
 */
#include "lifecycle/run_events.hpp"

#include <gtest/gtest.h>

#include "app/mrpack_open.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"

namespace {

using fakes::RecordedEvent;

// An mrpack path may be plain or a file URL, whose %20 is decoded to a space, and its extension
// matches in either case. The profile id may follow its option or be joined by "=". An argument
// after an option is no longer taken as a modpack, while a modpack before it still counts, and is
// announced first.
TEST(LifecycleSecondStart, AnnouncesWhatTheArgumentsAskFor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<RecordedEvent> events;
  };
  const std::vector<Case> cases = {
      {"mrpack path",
       {"/usr/bin/quarnel", "/home/u/Big Pack.mrpack"},
       {{"mrpack-open-request", R"({"path":"/home/u/Big Pack.mrpack"})"}}},
      {"file URL",
       {"/usr/bin/quarnel", "file:///a/b%20c.MRPACK"},
       {{"mrpack-open-request", R"({"path":"/a/b c.MRPACK"})"}}},
      {"launch profile",
       {"/usr/bin/quarnel", "--launch-profile", "abc"},
       {{"profile-launch-request", R"({"profile_id":"abc"})"}}},
      {"option ends the mrpack scan",
       {"/usr/bin/quarnel", "--launch-profile", "abc", "/a/b.mrpack"},
       {{"profile-launch-request", R"({"profile_id":"abc"})"}}},
      {"not a modpack", {"/usr/bin/quarnel", "/a/b.mrpack.zip"}, {}},
      {"program path only", {"/usr/bin/quarnel"}, {}},
      {"both",
       {"/usr/bin/quarnel", "/a/b.mrpack", "--launch-profile=p 1"},
       {{"mrpack-open-request", R"({"path":"/a/b.mrpack"})"},
        {"profile-launch-request", R"({"profile_id":"p 1"})"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::RecordingAppHandle app;
    // Hidden first so that the window has to be brought back; this is the "hide" at the front of
    // the expected actions.
    app.fake_window("main")->hide();
    lifecycle::on_second_instance(app, c.args);
    EXPECT_EQ(app.events(), c.events);
    // Shown and focused, not un-minimised.
    EXPECT_EQ(app.fake_window("main")->actions(),
              (std::vector<std::string>{"hide", "show", "set_focus"}));
  }
}

TEST(LifecycleRunEvents, ClosingMainFollowsTheSettingReadAtEachClose) {
  fakes::IsolatedHome home;
  const auto settings = home.launcher_dir() / "settings.json";
  int discord = 0;
  const lifecycle::Hooks hooks{.discord_shutdown = [&] { ++discord; }};
  app::PendingMrpackOpen slot;

  fakes::write_file(settings, R"({"minimize_to_tray_on_close": true})");
  fakes::RecordingAppHandle app;
  bool prevented = false;
  // The callback is how the handler stops the close. The same event is sent again below, after the
  // flag is reset.
  shell::RunEvent close = shell::CloseRequested{"main", [&] { prevented = true; }};
  lifecycle::on_run_event(app, slot, close, hooks);
  EXPECT_TRUE(prevented);
  EXPECT_FALSE(app.fake_window("main")->is_visible());
  EXPECT_FALSE(app.exit_code());

  // Only the file changes between the two closes, so a setting kept from the first read would fail
  // the test.
  fakes::write_file(settings, R"({"minimize_to_tray_on_close": false})");
  prevented = false;
  lifecycle::on_run_event(app, slot, close, hooks);
  EXPECT_FALSE(prevented);
  EXPECT_EQ(app.exit_code(), 0);
  // Counts over both closes: the one that only hid the window must not have shut Discord down.
  EXPECT_EQ(discord, 1);

  // A new handle, since the first already has an exit code. The file still says not to minimise,
  // so only the window label keeps this close from ending the app.
  fakes::RecordingAppHandle other;
  shell::RunEvent console_close = shell::CloseRequested{"game-console", [&] { prevented = true; }};
  lifecycle::on_run_event(other, slot, console_close, hooks);
  EXPECT_FALSE(prevented);
  EXPECT_FALSE(other.exit_code());
}

TEST(LifecycleRunEvents, OpenedFilesAreStashedAndAnnouncedEach) {
  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen slot;
  // The web address is passed over though it ends in .mrpack, and the zip though it is a local
  // file. A file URL may name localhost as its host.
  shell::RunEvent opened =
      shell::OpenedUrls{{"file:///a/one.mrpack", "https://example.org/x.mrpack",
                         "file:///a/notes.zip", "file://localhost/a/two.mrpack"}};
  lifecycle::on_run_event(app, slot, opened, {});
  EXPECT_EQ(app.events(),
            (std::vector<RecordedEvent>{{"mrpack-open-request", R"({"path":"/a/one.mrpack"})"},
                                        {"mrpack-open-request", R"({"path":"/a/two.mrpack"})"}}));
  // The slot holds one path, so the second file has replaced the first, although both were
  // announced.
  EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(slot), "/a/two.mrpack");
}

TEST(LifecycleRunEvents, ExitFinishesPlayTimeThenDiscord) {
  std::vector<std::string> order;
  const lifecycle::Hooks hooks{
      .finish_playtime_session = [&](app::EventSink&) { order.push_back("playtime"); },
      .discord_shutdown = [&] { order.push_back("discord"); }};
  fakes::RecordingAppHandle app;
  app::PendingMrpackOpen slot;
  shell::RunEvent exit = shell::ExitEvent{};
  lifecycle::on_run_event(app, slot, exit, hooks);
  // Play time is finished while Discord is still up, so swapping the two calls fails here.
  EXPECT_EQ(order, (std::vector<std::string>{"playtime", "discord"}));
}

}  // namespace
