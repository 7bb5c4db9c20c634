#include "gui/page_steps.hpp"

#include <filesystem>

#include "fakes/temp_dir.hpp"

namespace gui {

nlohmann::json wait_for(LauncherUnderTest& app, const std::string& expression) {
  for (int round = 0; round < 6; ++round) {
    nlohmann::json value = app.run_async(
        "const until = Date.now() + 9000; const poll = () => Promise.resolve().then(() => (" +
        expression +
        ")).catch(() => null).then((v) => { if (v || Date.now() > until) done(v ?? null);"
        " else setTimeout(poll, 50); }); poll();");
    if (!value.is_null() && value != false) return value;
  }
  return nullptr;
}

bool click(LauncherUnderTest& app, const std::string& selector) {
  return app.run_async("const el = document.querySelector(" + nlohmann::json(selector).dump() +
                       "); if (el) el.click(); done(!!el);") == true;
}

bool save_screenshot(LauncherUnderTest& app, const std::string& name) {
  auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string png = app.screenshot_png();
  if (png.size() < 1000) return false;
  fakes::write_file(dir / (name + ".png"), png);
  return true;
}

}  // namespace gui
