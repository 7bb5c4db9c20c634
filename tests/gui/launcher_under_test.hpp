#pragma once
// The real launcher in a virtual display, driven by WebKitWebDriver: each instance starts its own
// Xvfb, the program (with automation allowed) and a driver attached to it, all inside the
// test's isolated home.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gui/child_process.hpp"
#include "gui/cpu_starvation.hpp"
#include "gui/display_capture.hpp"

namespace gui {

struct LaunchOptions {
  std::string binary = QUARNEL_BINARY;
  // Given to the program after the automation option.
  std::vector<std::string> args = {};
  // Added to the program's environment (an empty value removes a variable).
  std::map<std::string, std::string> env = {};
  // The program will restart itself: this process becomes the subreaper of its descendants, so
  // the new program is its child (see follow_restart).
  bool restarts = false;
  // Called with the virtual display's name once it runs, before the program starts on it.
  std::function<void(const std::string& display)> display_ready = nullptr;
  // The main window's size at start, as a window state kept from an earlier run would give it
  // (0 × 0: the built-in size); the virtual screen is made large enough to hold it.
  int window_width = 0;
  int window_height = 0;
};

// A virtual display of its own: the Xvfb process (its output in `log`) and the display's name.
struct VirtualDisplay {
  std::unique_ptr<ChildProcess> xvfb;
  std::string name;
};
// The screen is 1400 × 900 unless a larger `width` or `height` is asked for.
VirtualDisplay start_virtual_display(const std::filesystem::path& log, int width = 0,
                                     int height = 0);

// What the program is started with inside `home` on `display`: HOME and the XDG folders there
// (the runtime folder made, private), and the outside services that no window test may reach
// pointed at a closed loopback port unless the test's own environment names them.
std::map<std::string, std::string> program_environment(const std::filesystem::path& home,
                                                       const std::string& display);

// Whether a script's answer is an error of the driver's own (a script past its limit of 30 s, an
// answer it could not read while the page was busy) rather than the page's value.
bool is_driver_error(const nlohmann::json& value);

// WebDriver's codes of the keys the window tests press.
namespace keys {
inline const std::string tab = "\xEE\x80\x84";       // U+E004
inline const std::string enter = "\xEE\x80\x87";     // U+E007
inline const std::string shift = "\xEE\x80\x88";     // U+E008
inline const std::string escape = "\xEE\x80\x8C";    // U+E00C
inline const std::string arrow_up = "\xEE\x80\x93";  // U+E013
inline const std::string f10 = "\xEE\x80\xBA";       // U+E03A
}  // namespace keys

class LauncherUnderTest {
 public:
  // `home` holds HOME and the XDG folders of the program. The news feed, the release endpoint,
  // the API server and the version manifest point at a closed loopback port unless the test's
  // environment or `options` name them, so no window test reaches outside 127.0.0.1.
  explicit LauncherUnderTest(const std::filesystem::path& home, LaunchOptions options = {});
  ~LauncherUnderTest();

  // After the program restarted itself (an update): waits for the old process to end, takes the
  // new one (a child of this process, which is made a subreaper for it) and drives its window.
  // The new process's executable path.
  std::filesystem::path follow_restart();

  // Runs `body` in the page as an asynchronous script; `done(value)` ends it. The bridge of the
  // page is `window.__QUARNEL_BRIDGE__`.
  nlohmann::json run_async(const std::string& body);
  // Invokes through the page's bridge: {"ok": value} or {"error": message}.
  nlohmann::json invoke(const std::string& command,
                        const nlohmann::json& args = nlohmann::json::object());
  // Drags the mouse from one point of the page to another through WebDriver's input actions,
  // as a user would: press, moves in `steps` steps, release. False when the driver refused it.
  bool drag(int from_x, int from_y, int to_x, int to_y, int steps = 6);
  // Presses keys on the focused element through WebDriver's key actions, as a user's keyboard
  // would (the page's default actions, such as Tab moving the focus, take place): each entry of
  // `keys` is one key, a character or one of the key codes in `gui::keys`, pressed and let go,
  // with Shift held throughout when `shift`. False when the driver refused it.
  bool press_keys(const std::vector<std::string>& keys, bool shift = false);
  // Types `text` (UTF-8) key by key.
  bool type_keys(const std::string& text);
  // WebDriver's handles of the program's windows, the current one, and switching to another.
  std::vector<std::string> window_handles();
  std::string current_window();
  void switch_to_window(const std::string& handle);
  // The window's picture as PNG bytes.
  std::string screenshot_png();
  // Resizes the current window as a user dragging its corner would; false when the driver
  // refused it.
  bool set_window_size(int width, int height);

  // Starts the program again with `args` and waits for it to end; its exit status.
  int second_start(const std::vector<std::string>& args);
  bool running() { return app_->running(); }
  pid_t pid() const { return app_->pid(); }
  // The program's exit status; throws with its log when it has not ended within a minute.
  int wait_for_exit();

  const std::map<std::string, std::string>& environment() const { return env_; }
  const std::filesystem::path& home() const { return home_; }
  std::string app_log() const;

 private:
  // A request to the driver; one whose `cancel` is set is given up (answered as a transport
  // error).
  nlohmann::json webdriver(const std::string& method, const std::string& path,
                           const nlohmann::json& body, const std::atomic<bool>* cancel = nullptr);
  // Starts the driver and waits for a session and the page's bridge.
  void attach();
  // The failure of a program that has ended: when, its status and its log.
  std::string ended(const std::string& when);

  std::filesystem::path home_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<ChildProcess> xvfb_;
  // The screenshots' one connection to the display, made at the first.
  std::unique_ptr<DisplayReader> display_;
  // Held to a share of a core when QUARNEL_GUI_STARVE asks; outlives the program it holds.
  std::unique_ptr<CpuStarvation> starvation_;
  std::unique_ptr<ChildProcess> app_;
  std::unique_ptr<ChildProcess> driver_;
  int driver_port_ = 0;
  int inspector_port_ = 0;
  std::string session_;
};

}  // namespace gui
