/*
 * Checks the tray icon and its menu, the main window's icon and the start at login, all through
 * fakes. DesktopAppHandle adds an icon, a tray and a login item to the recording handle, and the
 * code under test reaches the fakes through it. The tests then compare the menu, the visibility
 * and the calls that the fakes kept, along with the window's actions. Settings come from a file in
 * an isolated home for the set-up, and as plain arguments for the later syncs.
 */
#include "lifecycle/tray.hpp"

#include <gtest/gtest.h>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "lifecycle/autostart.hpp"
#include "lifecycle/window_icon.hpp"

namespace {

using shell::TrayMenu;

class FakeTray : public shell::TrayIcon {
 public:
  // The menu must be copied from the member, through this->, because the parameter of the same
  // name has been moved from by then. It also relies on spec being declared before menu, as
  // members are initialised in that order.
  explicit FakeTray(shell::TrayIconSpec spec) : spec(std::move(spec)), menu(this->spec.menu) {}
  std::string id() const override { return spec.id; }
  std::expected<void, std::string> set_menu(TrayMenu m) override {
    menu = std::move(m);
    return {};
  }
  std::expected<void, std::string> set_visible(bool v) override {
    visible = v;
    return {};
  }
  shell::TrayIconSpec spec;
  TrayMenu menu;
  // Empty until set_visible is called, so a test can tell a tray that was hidden from one that was
  // never told either way.
  std::optional<bool> visible;
};

struct FakeAgent : shell::AutoLaunch {
  // An error here stands for a login item whose state cannot be read. Enabling and disabling do
  // not change it; they only add to calls.
  std::expected<bool, std::string> state = false;
  std::vector<std::string> calls;
  bool fail = false;
  std::expected<bool, std::string> is_enabled() const override { return state; }
  std::expected<void, std::string> enable() override {
    // Noted before the failure, so a failed attempt is still counted.
    calls.push_back("enable");
    if (fail) return std::unexpected("no folder");
    return {};
  }
  std::expected<void, std::string> disable() override {
    calls.push_back("disable");
    return {};
  }
};

// The recording handle plus an icon, trays and a login item.
class DesktopAppHandle : public fakes::RecordingAppHandle {
 public:
  // A null pointer is how the handle says there is no icon.
  const shell::Icon* default_window_icon() const override { return with_icon ? &icon : nullptr; }
  std::expected<std::shared_ptr<shell::TrayIcon>, std::string> create_tray(
      shell::TrayIconSpec spec) override {
    // Kept as well as returned, so that the tests can look at the tray the code made.
    tray = std::make_shared<FakeTray>(std::move(spec));
    return tray;
  }
  // Gives null before a tray is created or when the id differs.
  std::shared_ptr<shell::TrayIcon> tray_by_id(std::string_view id) override {
    return tray && tray->id() == id ? tray : nullptr;
  }
  shell::AutoLaunch* autolaunch() override { return &agent; }

  DesktopAppHandle() {
    icon.width = 1;
    icon.height = 1;
    icon.rgba = {1, 2, 3, 4};
  }

  bool with_icon = true;
  shell::Icon icon;
  std::shared_ptr<FakeTray> tray;
  FakeAgent agent;
};

void write_settings(const fakes::IsolatedHome& home, const std::string& json) {
  fakes::write_file(home.launcher_dir() / "settings.json", json);
}

// Codes match exactly: "DE" and "en-US" are not "de" and "en", and like an empty code they get the
// Russian texts. The ids stay the same in each language, so the click handler does not depend on
// the labels.
TEST(LifecycleTray, MenuTextsFollowTheExactLanguage) {
  struct Case {
    const char* language;
    const char* show;
    const char* quit;
  };
  const Case cases[] = {{"en", "Show", "Quit"},      {"de", "Anzeigen", "Beenden"},
                        {"es", "Mostrar", "Salir"},  {"ru", "Показать", "Выход"},
                        {"DE", "Показать", "Выход"}, {"en-US", "Показать", "Выход"},
                        {"", "Показать", "Выход"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(lifecycle::tray::build_tray_menu(c.language),
              (TrayMenu{{{"show", c.show}, {"quit", c.quit}}}));
  }
}

// The tray is created in both cases; the setting decides only whether it is visible.
TEST(LifecycleTray, SetupBuildsTheTrayVisibleOnlyWhenClosingHides) {
  fakes::IsolatedHome home;
  write_settings(home, R"({"minimize_to_tray_on_close": true, "interface_language": "de"})");
  DesktopAppHandle app;
  ASSERT_TRUE(lifecycle::tray::setup_tray(app));
  ASSERT_TRUE(app.tray);
  EXPECT_EQ(app.tray->spec.id, "main");
  EXPECT_EQ(app.tray->spec.tooltip, "Quarnel");
  EXPECT_EQ(app.tray->spec.icon.rgba, app.icon.rgba);
  EXPECT_EQ(app.tray->menu.items.at(0).text, "Anzeigen");
  EXPECT_EQ(app.tray->visible, true);

  DesktopAppHandle hidden;
  // With the setting absent the tray stays hidden, the same as for false.
  write_settings(home, "{}");
  ASSERT_TRUE(lifecycle::tray::setup_tray(hidden));
  EXPECT_EQ(hidden.tray->visible, false);
}

// Having no icon is not an error: set-up succeeds and simply makes no tray.
TEST(LifecycleTray, WithoutAnIconThereIsNoTrayAndSyncDoesNothing) {
  fakes::IsolatedHome home;
  DesktopAppHandle app;
  app.with_icon = false;
  app.fake_window("main")->hide();
  EXPECT_TRUE(lifecycle::tray::setup_tray(app));
  EXPECT_FALSE(app.tray);
  lifecycle::tray::sync_tray_from_settings(app, false, "en");
  // Hiding the tray would normally bring the window back, as the next test shows. With no tray to
  // hide, the window stays as it was.
  EXPECT_EQ(app.fake_window("main")->actions(), std::vector<std::string>{"hide"});
}

// A hidden window could not be reached from a tray that is gone, so turning the tray off must also
// show the window.
TEST(LifecycleTray, SyncRelabelsAndBringsTheWindowBackWhenTheTrayGoes) {
  fakes::IsolatedHome home;
  DesktopAppHandle app;
  ASSERT_TRUE(lifecycle::tray::setup_tray(app));
  lifecycle::tray::sync_tray_from_settings(app, true, "es");
  EXPECT_EQ(app.tray->menu.items.at(1).text, "Salir");
  EXPECT_EQ(app.tray->visible, true);
  // While the tray stays, the sync leaves the window alone.
  EXPECT_TRUE(app.fake_window("main")->actions().empty());

  lifecycle::tray::sync_tray_from_settings(app, false, "es");
  EXPECT_EQ(app.tray->visible, false);
  EXPECT_EQ(app.fake_window("main")->actions(),
            (std::vector<std::string>{"show", "unminimize", "set_focus"}));
}

TEST(LifecycleTray, MenuItemsShowTheWindowOrQuit) {
  fakes::IsolatedHome home;
  DesktopAppHandle app;
  ASSERT_TRUE(lifecycle::tray::setup_tray(app));
  app.fake_window("main")->hide();
  app.tray->spec.on_menu_item("show");
  EXPECT_TRUE(app.fake_window("main")->is_visible());
  // An unknown id is ignored; above all it must not end the app.
  app.tray->spec.on_menu_item("other");
  EXPECT_FALSE(app.exit_code());
  app.tray->spec.on_menu_item("quit");
  EXPECT_EQ(app.exit_code(), 0);
}

// Keeps the icon it is given; an empty value means that none was set.
struct IconWindow : fakes::FakeWindow {
  IconWindow() : FakeWindow("main") {}
  void set_icon(const shell::Icon& i) override { icon = i; }
  std::optional<shell::Icon> icon;
};

// Hands out its own window for "main" and null for other labels, so the test can read back the
// icon that was set.
class IconAppHandle : public DesktopAppHandle {
 public:
  std::shared_ptr<shell::Window> window(std::string_view label) override {
    return label == "main" ? main : nullptr;
  }
  std::shared_ptr<IconWindow> main = std::make_shared<IconWindow>();
};

TEST(LifecycleWindowIcon, SetsTheDefaultIconOnMain) {
  IconAppHandle app;
  lifecycle::window_icon::apply_launcher_icon_to_main_window(app);
  ASSERT_TRUE(app.main->icon);
  EXPECT_EQ(app.main->icon->rgba, app.icon.rgba);

  // Without a default icon the window must be left untouched, not given an empty one.
  IconAppHandle without;
  without.with_icon = false;
  lifecycle::window_icon::apply_launcher_icon_to_main_window(without);
  EXPECT_FALSE(without.main->icon);
}

// When the state cannot be read, a wanted start at login is still enabled, but an unwanted one is
// not disabled. When the state is known, a call is made only if it differs from the wish.
TEST(LifecycleAutostart, SyncChangesOnlyWhatDiffers) {
  struct Case {
    const char* name;
    std::expected<bool, std::string> state;
    bool wanted;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"on, already on", true, true, {}},
      {"off, already off", false, false, {}},
      {"on, was off", false, true, {"enable"}},
      {"off, was on", true, false, {"disable"}},
      {"on, state unknown", std::unexpected("unreadable"), true, {"enable"}},
      {"off, state unknown", std::unexpected("unreadable"), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopAppHandle app;
    app.agent.state = c.state;
    lifecycle::autostart::sync_autostart_from_settings(app, c.wanted);
    EXPECT_EQ(app.agent.calls, c.calls);
  }
}

TEST(LifecycleAutostart, FailureIsPrintedNotReturned) {
  DesktopAppHandle app;
  // The state defaults to off and on is wanted, so enable is called and its error text ends up in
  // the printed line.
  app.agent.fail = true;
  testing::internal::CaptureStderr();
  lifecycle::autostart::sync_autostart_from_settings(app, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Quarnel] autostart sync failed: no folder\n");
}

}  // namespace
