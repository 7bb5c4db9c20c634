#include "gui/page_steps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "fakes/temp_dir.hpp"
#include "gui/child_process.hpp"
#include "gui/eventually.hpp"

namespace gui {

namespace {

// Every toast text the page shows, recorded the moment it shows: a toast lives a few seconds, and
// on a loaded machine its removal can come before a poll's next look. Each entry can be claimed
// by one wait (see toast_with).
constexpr const char* TOAST_LOG =
    "(window.__toastLog ||= (() => { const log = []; const last = new WeakMap();"
    " const record = () => { for (const t of document.querySelectorAll('[data-testid=toast]')) {"
    " const text = t.textContent; if (last.get(t) !== text) { last.set(t, text);"
    " log.push({ text }); } } };"
    " new MutationObserver(record).observe(document.documentElement,"
    " { childList: true, subtree: true, characterData: true }); record(); return log; })())";

// The page expression for whether the element `element` evaluates to is there and not disabled:
// a script's click on a disabled button does nothing, and the test would wait for what it never
// started.
std::string usable(const std::string& element) {
  return "((e) => !!e && !e.matches(':disabled'))(" + element + ")";
}

// Clicks the element `element` evaluates to once it is usable; false when it never is.
bool click_when_usable(LauncherUnderTest& app, const std::string& element) {
  if (wait_for(app, usable(element)) != true) return false;
  // The toast log starts before the click, so the toast it brings is recorded.
  return app.run_async(std::string(TOAST_LOG) + "; const el = " + element + "; const ready = " +
                       usable("el") + "; if (ready) el.click(); done(ready);") == true;
}

}  // namespace

std::string query(const std::string& selector) {
  return "document.querySelector(" + nlohmann::json(selector).dump() + ")";
}

nlohmann::json wait_for(LauncherUnderTest& app, const std::string& expression) {
  // The rounds of one wait share its number, so a toast one wait claimed stays its own.
  static int wait_number = 0;
  const std::string wait_id = std::to_string(++wait_number);
  for (int round = 0; round < 6; ++round) {
    nlohmann::json value = app.run_async(
        "window.__waitId = " + wait_id + "; " + TOAST_LOG +
        "; const until = Date.now() + 9000; const poll = () => Promise.resolve().then(() => (" +
        expression +
        ")).catch(() => null).then((v) => { if (v || Date.now() > until) done(v ?? null);"
        " else setTimeout(poll, 50); }); poll();");
    // The driver now and then answers a round with an error of its own ("Could not parse script
    // result") while the page is busy: that round says nothing about the page.
    if (!is_driver_error(value) && !value.is_null() && value != false) return value;
  }
  return nullptr;
}

bool seen(LauncherUnderTest& app, const std::string& expression) {
  const nlohmann::json value = wait_for(app, expression);
  return !value.is_null() && value != false;
}

bool click(LauncherUnderTest& app, const std::string& selector) {
  return click_when_usable(app, query(selector));
}

bool click_button_text(LauncherUnderTest& app, const std::string& scope, const std::string& text) {
  return click_when_usable(
      app, "[...document.querySelectorAll(" + nlohmann::json(scope + " button").dump() +
               ")].find((x) => x.textContent.trim() === " + nlohmann::json(text).dump() + ")");
}

bool press(LauncherUnderTest& app, const std::string& selector) { return click(app, selector); }

void press_id(LauncherUnderTest& app, const std::string& test_id) {
  ASSERT_TRUE(press(app, "[data-testid=" + test_id + "]")) << test_id << "\n" << app.app_log();
}

std::string onboarding_at(const std::string& step) {
  return "!!document.querySelector('[data-testid=onboarding][data-step=" + step + "]')";
}

bool fill(LauncherUnderTest& app, const std::string& selector, const std::string& text) {
  if (wait_for(app, usable(query(selector))) != true) return false;
  // React follows the element's own value setter, so the value goes in through the prototype's.
  return app.run_async("const el = document.querySelector(" + nlohmann::json(selector).dump() +
                       "); const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), "
                       "'value').set; set.call(el, " +
                       nlohmann::json(text).dump() +
                       "); el.dispatchEvent(new Event('input', { bubbles: true })); done(true);") ==
         true;
}

bool open_context_menu(LauncherUnderTest& app, const std::string& selector) {
  if (wait_for(app, usable(query(selector))) != true) return false;
  return app.run_async("const el = " + query(selector) +
                       "; const r = el.getBoundingClientRect();"
                       " el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true,"
                       " cancelable: true, clientX: r.left + Math.min(40, r.width / 2),"
                       " clientY: r.top + r.height / 2 })); done(true);") == true;
}

bool resize_window(LauncherUnderTest& app, int width, int height) {
  return app.set_window_size(width, height) &&
         seen(app, "innerWidth === " + std::to_string(width) +
                       " && innerHeight === " + std::to_string(height));
}

std::string text_of(const std::string& test_id) {
  return "document.querySelector('[data-testid=" + test_id + "]')?.textContent";
}

bool reload_page(LauncherUnderTest& app) {
  app.run_async("window.__old_page = true; setTimeout(() => location.reload(), 0); done(true);");
  return eventually([&] {
    try {
      return app.run_async(
                 "done(!window.__old_page && "
                 "!!document.querySelector('[data-testid=tab-rooms]'))") == true;
    } catch (const std::exception&) {
      if (!app.running()) throw;  // the program ended: said at once, with its log
      return false;               // the page was between documents
    }
  });
}

std::string toast_with(const std::string& text) {
  return std::string("((log) => { const e = log.find((x) => x.text.includes(") +
         nlohmann::json(text).dump() +
         ") && (x.claim === undefined || x.claim === window.__waitId));"
         " if (e) e.claim = window.__waitId; return !!e; })(" +
         TOAST_LOG + ")";
}

std::string toasts_shown(LauncherUnderTest& app) {
  return app.run_async(std::string("done(") + TOAST_LOG + ".map((x) => x.text))").dump();
}

bool choose_option(LauncherUnderTest& app, const std::string& test_id, const std::string& text) {
  const std::string button = "[data-testid=" + test_id + "]";
  // The open list is a layer of the document that the button names.
  const std::string option =
      "[...(document.getElementById(document.querySelector(" + nlohmann::json(button).dump() +
      ")?.getAttribute('aria-controls') ?? '')?.querySelectorAll('[role=option]') ?? [])]"
      ".find((o) => "
      "o.textContent.trim().startsWith(" +
      nlohmann::json(text).dump() + "))";
  // The list may already be open; pressing the button again would close it.
  if (wait_for(app, "!!" + option + " || 'closed'") == "closed" && !press(app, button))
    return false;
  return wait_for(app, "!!" + option) == true &&
         app.run_async("const o = " + option + "; o?.click(); done(!!o);") == true;
}

bool save_screenshot(LauncherUnderTest& app, const std::string& name) {
  auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string png = app.screenshot_png();
  if (png.size() < 1000) return false;
  fakes::write_file(dir / (name + ".png"), png);
  return true;
}

bool save_settled_screenshot(LauncherUnderTest& app, const std::string& name) {
  return wait_for(app,
                  "[...document.images].every((i) => i.complete) &&"
                  " document.getAnimations().every((a) => a.playState !== 'running' ||"
                  " a.effect.getComputedTiming().iterations === Infinity)") == true &&
         save_screenshot(app, name);
}

double fastest_round_trip_ms(LauncherUnderTest& app) {
  const nlohmann::json measured = app.run_async(
      "(async () => { let best = Infinity;"
      " for (let i = 0; i < 3; i++) { const t = performance.now();"
      " await window.__QUARNEL_BRIDGE__.invoke('get_settings', {});"
      " best = Math.min(best, performance.now() - t); }"
      " done(best); })().catch((e) => done(String(e)));");
  return measured.is_number() ? measured.get<double>() : 1e9;
}

nlohmann::json invoke_outside(LauncherUnderTest& app, const std::string& command,
                              const nlohmann::json& args) {
  const std::filesystem::path tool =
      std::filesystem::path(QUARNEL_BINARY).parent_path() / "quarnel-invoke";
  static int run_number = 0;
  const std::filesystem::path out =
      app.home() / ("invoke-" + std::to_string(++run_number) + "-" + command + ".out");
  ChildProcess run({tool.string(), command, args.dump()}, app.environment(), out.string());
  const std::optional<int> status = run.wait_for(std::chrono::minutes(2));
  const std::string text = fakes::read_file(out);
  if (!status) {
    ADD_FAILURE() << "quarnel-invoke " << command << " did not end within 2 minutes:\n" << text;
    return nullptr;
  }
  if (*status != 0) {
    ADD_FAILURE() << "quarnel-invoke " << command << " ended with " << *status << ":\n" << text;
    return nullptr;
  }
  // Events are lines of their own, on the same log as the answer.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || (value.is_object() && value.contains("event"))) continue;
    return value;
  }
  ADD_FAILURE() << "quarnel-invoke " << command << " printed no answer:\n" << text;
  return nullptr;
}

}  // namespace gui
