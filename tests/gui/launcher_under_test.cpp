#include "gui/launcher_under_test.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "app/application_id.hpp"
#include "fakes/loopback_port.hpp"
#include "fakes/temp_dir.hpp"
#include "gui/display_capture.hpp"
#include "infra/http.hpp"
#include "shell/window_state.hpp"

namespace gui {
namespace fs = std::filesystem;
namespace {

// Start-up steps are asked again a fifth of a second apart until they hold; the limit is a bound
// for a hang, as a loaded machine can take long to start a program and its web process.
constexpr auto START_LIMIT = std::chrono::minutes(2);
// A driver request: above the driver's own limit of 30 s for a script, so a script that never
// calls `done` is answered by the driver; a driver that does not answer at all is a failure.
constexpr auto REQUEST_LIMIT = std::chrono::seconds(90);
// The program's exit steps unload its page for at most two seconds; a loaded machine may take
// far longer, but not this long.
constexpr auto EXIT_LIMIT = std::chrono::minutes(1);
// A screenshot's reads of the page's place, asked again while the driver answers with an error.
constexpr auto SCREENSHOT_LIMIT = std::chrono::minutes(2);

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

struct StartDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now() + START_LIMIT;
  bool open() const { return std::chrono::steady_clock::now() < at; }
};

// Outside services a window test must never reach: each points at a port nothing listens on,
// unless the test names a fake.
constexpr const char* UNREACHED[] = {"QUARNEL_NEWS_FEED_URL", "QUARNEL_NEWS_MIRROR_URL",
                                     "QUARNEL_UPDATER_URL", "PLATFORM_API_BASE_URL",
                                     "QUARNEL_MOJANG_META_URL"};

}  // namespace

// Xvfb picks a free display and writes its number to the descriptor it is given once it takes
// connections.
VirtualDisplay start_virtual_display(const fs::path& log, int width, int height) {
  const std::string screen =
      std::to_string(std::max(width, 1400)) + "x" + std::to_string(std::max(height, 900)) + "x24";
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("start Xvfb: pipe failed");
  std::unique_ptr<ChildProcess> xvfb;
  try {
    xvfb = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                 "0", screen, "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, log.string(), fds[1]);
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + START_LIMIT;
  for (;;) {
    pollfd ready{fds[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) break;
    char c;
    const ssize_t got = ::read(fds[0], &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty())
    throw std::runtime_error("start Xvfb: no display " +
                             std::string(xvfb->running() ? "within 2 minutes" : "(it ended)") +
                             ":\n" + fakes::read_file(log));
  return {std::move(xvfb), ":" + number};
}

std::map<std::string, std::string> program_environment(const fs::path& home,
                                                       const std::string& display) {
  const fs::path runtime = home / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  std::map<std::string, std::string> env = {
      {"DISPLAY", display},
      {"HOME", home.string()},
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"XDG_DATA_HOME", (home / "xdg-data").string()},
      {"XDG_CONFIG_HOME", (home / "xdg-config").string()},
      {"XDG_CACHE_HOME", (home / "xdg-cache").string()},
      {"WAYLAND_DISPLAY", ""},
  };
  for (const char* name : UNREACHED)
    if (!std::getenv(name)) env[name] = fakes::closed_loopback_url();
  return env;
}

LauncherUnderTest::LauncherUnderTest(const fs::path& home, LaunchOptions options) : home_(home) {
  auto [xvfb, display] =
      start_virtual_display(home_ / "xvfb.log", options.window_width, options.window_height);
  xvfb_ = std::move(xvfb);
  inspector_port_ = fakes::reserve_loopback_port();
  env_ = program_environment(home_, display);
  for (const auto& [name, value] : options.env) env_[name] = value;
  if (options.restarts && ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    throw std::runtime_error("cannot become a subreaper");
  if (options.display_ready) options.display_ready(display);
  if (options.window_width > 0 && options.window_height > 0) {
    const fs::path state = fs::path(env_.at("XDG_CONFIG_HOME")) /
                           std::string(app::application_id::identifier) /
                           std::string(shell::window_state::FILE_NAME);
    fakes::write_file(
        state,
        nlohmann::json{
            {"main", {{"width", options.window_width}, {"height", options.window_height}}}}
            .dump());
  }
  auto app_env = env_;
  app_env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port_);
  std::vector<std::string> argv{options.binary, "--automation"};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  starvation_ = CpuStarvation::from_environment();
  app_ = std::make_unique<ChildProcess>(starvation_ ? starvation_->wrap(argv) : argv, app_env,
                                        (home_ / "app.log").string());
  if (starvation_) starvation_->follow(app_->pid());
  attach();
}

void LauncherUnderTest::attach() {
  driver_.reset();
  session_.clear();
  driver_port_ = fakes::reserve_loopback_port();
  driver_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(driver_port_),
                               "--target=127.0.0.1:" + std::to_string(inspector_port_)},
      env_, (home_ / "driver.log").string());

  const nlohmann::json capabilities = {
      {"capabilities", {{"alwaysMatch", nlohmann::json::object()}}}};
  // A session or a script asked for while the program ends waits in the driver for a page that
  // never comes: the request is given up when the program has ended.
  const EndedFlag program_ended(app_->pid());
  nlohmann::json answer;
  int attempts = 0;
  for (StartDeadline deadline; deadline.open() && session_.empty(); ++attempts) {
    if (!app_->running()) throw std::runtime_error(ended("at start"));
    if (!driver_->running())
      throw std::runtime_error("WebKitWebDriver ended at start:\n" +
                               fakes::read_file(home_ / "driver.log"));
    answer = webdriver("POST", "/session", capabilities, &program_ended.flag());
    if (answer.contains("value") && answer["value"].contains("sessionId"))
      session_ = answer["value"]["sessionId"].get<std::string>();
    else
      pause();
  }
  if (session_.empty())
    throw std::runtime_error("no WebDriver session within 2 minutes (" + std::to_string(attempts) +
                             " requests); the driver's last answer: " + answer.dump() +
                             "\nthe driver's log:\n" + fakes::read_file(home_ / "driver.log") +
                             "\nthe program's log:\n" + app_log());
  // The page's bridge appears once the page has run its script.
  for (StartDeadline deadline; deadline.open();) {
    if (!app_->running()) throw std::runtime_error(ended("before its page's bridge appeared"));
    auto ready = webdriver("POST", "/session/" + session_ + "/execute/sync",
                           {{"script", "return typeof window.__QUARNEL_BRIDGE__ === 'object'"},
                            {"args", nlohmann::json::array()}},
                           &program_ended.flag());
    if (ready.value("value", nlohmann::json()) == true) return;
    pause();
  }
  throw std::runtime_error("the page's bridge never appeared:\n" + app_log());
}

fs::path LauncherUnderTest::follow_restart() {
  const pid_t old = app_->pid();
  if (!app_->wait_for(EXIT_LIMIT))
    throw std::runtime_error("the launcher did not end to restart within a minute:\n" + app_log());
  // The restarted program was started by the old one, which has ended: it is ours now.
  for (StartDeadline deadline; deadline.open();) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = fakes::read_file(entry.path() / "stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
      const pid_t pid = static_cast<pid_t>(std::stoi(name));
      if (ppid != ::getpid() || pid == old || pid == driver_->pid() || pid == xvfb_->pid())
        continue;
      std::error_code ec;
      const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
      if (ec || exe.filename() != "quarnel") continue;
      app_ = ChildProcess::adopt(pid, exe.string());
      if (starvation_) starvation_->follow(pid);
      attach();
      return exe;
    }
    pause();
  }
  throw std::runtime_error("the launcher did not start again:\n" + app_log());
}

LauncherUnderTest::~LauncherUnderTest() {
  driver_.reset();
  app_.reset();
  display_.reset();
  xvfb_.reset();
}

std::string LauncherUnderTest::ended(const std::string& when) {
  const std::optional<int> status = app_->wait_for(std::chrono::milliseconds(0));
  return "the launcher ended " + when + " with status " +
         (status ? std::to_string(*status) : std::string("unknown")) + ":\n" + app_log();
}

int LauncherUnderTest::wait_for_exit() {
  if (const auto status = app_->wait_for(EXIT_LIMIT)) return *status;
  throw std::runtime_error("the launcher did not end within a minute:\n" + app_log());
}

nlohmann::json LauncherUnderTest::webdriver(const std::string& method, const std::string& path,
                                            const nlohmann::json& body,
                                            const std::atomic<bool>* cancel) {
  static const auto client = infra::http::Client::plain();
  infra::http::Request request;
  request.method = method == "GET"      ? infra::http::Method::get
                   : method == "DELETE" ? infra::http::Method::delete_
                                        : infra::http::Method::post;
  request.url = "http://127.0.0.1:" + std::to_string(driver_port_) + path;
  request.headers = {{"Content-Type", "application/json"}};
  if (method == "POST") request.body = body.dump();
  request.timeout = REQUEST_LIMIT;
  request.cancel = cancel;
  // A screenshot is the largest answer, some MiB of Base64.
  auto response = client.send(request, infra::body_bounds::Whole::document);
  if (!response) return nlohmann::json{{"transport_error", response.error().message}};
  auto parsed = nlohmann::json::parse(response->body, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json{{"bad_answer", response->body}} : parsed;
}

bool is_driver_error(const nlohmann::json& value) {
  return value.is_object() && value.contains("error") && value.contains("message") &&
         value.contains("stacktrace");
}

nlohmann::json LauncherUnderTest::run_async(const std::string& body) {
  // A program that has ended answers nothing more: said at once, with its log, instead of
  // through every wait that follows. One that ends while the script runs (a script that closes
  // the window) has the driver's answer returned as it is.
  if (!app_->running()) throw std::runtime_error(ended("before a script was sent"));
  const std::string script = "const done = arguments[arguments.length - 1];\n" + body;
  auto answer = webdriver("POST", "/session/" + session_ + "/execute/async",
                          {{"script", script}, {"args", nlohmann::json::array()}});
  if (!answer.contains("value"))
    throw std::runtime_error("script failed: " + answer.dump() + "\n" + app_log());
  return answer["value"];
}

nlohmann::json LauncherUnderTest::invoke(const std::string& command, const nlohmann::json& args) {
  return run_async(
      "window.__QUARNEL_BRIDGE__.invoke(" + nlohmann::json(command).dump() + ", " + args.dump() +
      ").then((value) => done({ ok: value }), (error) => done({ error: String(error) }));");
}

bool LauncherUnderTest::drag(int from_x, int from_y, int to_x, int to_y, int steps) {
  nlohmann::json moves = nlohmann::json::array();
  auto move = [&](int x, int y) {
    moves.push_back({{"type", "pointerMove"}, {"duration", 16}, {"x", x}, {"y", y}});
  };
  move(from_x, from_y);
  moves.push_back({{"type", "pointerDown"}, {"button", 0}});
  for (int i = 1; i <= steps; ++i)
    move(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
  moves.push_back({{"type", "pointerUp"}, {"button", 0}});
  const nlohmann::json actions = {{"actions",
                                   {{{"type", "pointer"},
                                     {"id", "mouse"},
                                     {"parameters", {{"pointerType", "mouse"}}},
                                     {"actions", moves}}}}};
  const auto answer = webdriver("POST", "/session/" + session_ + "/actions", actions);
  return answer.contains("value") && answer["value"].is_null();
}

bool LauncherUnderTest::press_keys(const std::vector<std::string>& keys, bool shift) {
  nlohmann::json presses = nlohmann::json::array();
  if (shift) presses.push_back({{"type", "keyDown"}, {"value", keys::shift}});
  for (const auto& key : keys) {
    presses.push_back({{"type", "keyDown"}, {"value", key}});
    presses.push_back({{"type", "keyUp"}, {"value", key}});
  }
  if (shift) presses.push_back({{"type", "keyUp"}, {"value", keys::shift}});
  const nlohmann::json actions = {
      {"actions", {{{"type", "key"}, {"id", "keyboard"}, {"actions", presses}}}}};
  const auto answer = webdriver("POST", "/session/" + session_ + "/actions", actions);
  return answer.contains("value") && answer["value"].is_null();
}

bool LauncherUnderTest::type_keys(const std::string& text) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < text.size();) {
    // One code point: its leading byte says how many bytes follow.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    keys.push_back(text.substr(i, length));
    i += length;
  }
  return press_keys(keys);
}

std::vector<std::string> LauncherUnderTest::window_handles() {
  auto answer = webdriver("GET", "/session/" + session_ + "/window/handles", nullptr);
  std::vector<std::string> out;
  for (const auto& h : answer.value("value", nlohmann::json::array()))
    if (h.is_string()) out.push_back(h.get<std::string>());
  return out;
}

std::string LauncherUnderTest::current_window() {
  return webdriver("GET", "/session/" + session_ + "/window", nullptr).value("value", "");
}

void LauncherUnderTest::switch_to_window(const std::string& handle) {
  webdriver("POST", "/session/" + session_ + "/window", {{"handle", handle}});
}

std::string LauncherUnderTest::screenshot_png() {
  // The page's viewport where the current window shows it on the display (no window manager
  // runs, so nothing frames or moves the window), read once the page has drawn two frames.
  const auto framed_rect = [this] {
    return run_async(
        "requestAnimationFrame(() => requestAnimationFrame(() =>"
        " done([window.screenX, window.screenY, window.innerWidth, window.innerHeight])))");
  };
  // The window shows a frame a little after the page drew it: the picture is taken once two
  // reads a frame apart agree (an animating page gives its last read). The frames of a starved
  // page can keep the read's script past the driver's limit: such a read is asked again.
  std::string last;
  const auto until = std::chrono::steady_clock::now() + SCREENSHOT_LIMIT;
  for (int reads = 0; reads < 20 && std::chrono::steady_clock::now() < until;) {
    const nlohmann::json rect = framed_rect();
    if (is_driver_error(rect)) continue;
    if (!rect.is_array() || rect.size() != 4) return {};
    ++reads;
    if (!display_) display_ = std::make_unique<DisplayReader>(env_.at("DISPLAY"));
    std::string png = display_->read_png(
        {rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>()});
    if (png == last) return png;
    last = std::move(png);
  }
  return last;
}

bool LauncherUnderTest::set_window_size(int width, int height) {
  const auto answer = webdriver("POST", "/session/" + session_ + "/window/rect",
                                {{"width", width}, {"height", height}});
  const auto value = answer.value("value", nlohmann::json());
  return value.is_object() && value.value("width", 0) == width &&
         value.value("height", 0) == height;
}

int LauncherUnderTest::second_start(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUARNEL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess second(starvation_ ? starvation_->wrap(argv) : argv, env_,
                      (home_ / "second.log").string());
  if (const auto status = second.wait_for(EXIT_LIMIT)) return *status;
  throw std::runtime_error("the second start did not end within a minute:\n" +
                           fakes::read_file(home_ / "second.log") + "\n" + app_log());
}

std::string LauncherUnderTest::app_log() const { return fakes::read_file(home_ / "app.log"); }

}  // namespace gui
