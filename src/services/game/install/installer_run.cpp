/*
 * Runs an installer jar twice through Java, once with --help and once for real, and turns the
 * outcome into text. The help output decides both the install option and whether a mirror is
 * passed on. A run that ends badly is still returned as an InstallerRun. Its status, both streams
 * and the tail of the installer's log can then be joined into one message.
 */
#include "services/game/install/installer_run.hpp"

#include <cstring>
#include <deque>
#include <vector>

#include "infra/endpoints.hpp"
#include "infra/file_text.hpp"
#include "infra/utf8.hpp"
#include "services/game/console.hpp"

namespace services::game::install {
namespace {

namespace fs = std::filesystem;

// The line logged before the real run and the options that follow the jar, without the mirror
// pair.
struct Mode {
  std::string_view console_line;
  std::vector<std::string> arguments;
};

Mode choose_mode(std::string_view help, const std::string& game_root) {
  // Checked first, so an installer that lists both options installs the client.
  if (help.find("--installClient") != std::string_view::npos)
    return {"[Forge] Installer mode: --installClient", {"--installClient", game_root}};
  // Older installers only install a server, into their working folder.
  if (help.find("--installServer") != std::string_view::npos)
    return {"[Forge] Installer mode: --installServer (cwd=game_dir)", {"--installServer"}};
  // Also the way out when the probe failed to start, since its help text is then empty.
  return {"[Forge] Installer mode: fallback --installClient", {"--installClient", game_root}};
}

// Standard output followed by standard error; empty when the probe cannot start.
std::string help_text(const std::string& java, const fs::path& jar) {
  auto probe = platform::run_program(java, {"-jar", jar.string(), "--help"}, INSTALLER_TIME_LIMIT);
  if (!probe) return {};
  // The options are looked for in both streams together, so it does not matter which one the help
  // went to.
  return infra::utf8::to_lossy(probe->standard_output) +
         infra::utf8::to_lossy(probe->standard_error);
}

}  // namespace

std::expected<InstallerRun, std::string> run_forge_installer(app::EventSink& app,
                                                             const std::string& java,
                                                             const fs::path& jar,
                                                             const fs::path& game_root) {
  const std::string help = help_text(java, jar);
  const bool mirror = help.find("--mirror") != std::string::npos;
  // Arguments are built from this decoded text, while the working folder below uses the path
  // itself.
  const std::string root_text = infra::utf8::to_lossy(game_root.string());
  const std::string mirror_base = infra::endpoints::forge_mirror_base();
  if (mirror) console::log_to_console(app, "[Forge] Installer mirror: " + mirror_base);
  Mode mode = choose_mode(help, root_text);
  console::log_to_console(app, mode.console_line);

  std::vector<std::string> args{"-jar", jar.string()};
  for (std::string& a : mode.arguments) args.push_back(std::move(a));
  if (mirror) {
    args.emplace_back("--mirror");
    args.push_back(mirror_base);
  }
  // The working folder matters: --installServer carries no path and installs there.
  auto run = platform::run_program(java, args, INSTALLER_TIME_LIMIT, game_root);
  if (!run) return std::unexpected("Ошибка запуска Forge installer: " + run.error());
  // A non-zero exit or a signal is no error at this level, so the caller has to look at the
  // status.
  return InstallerRun{run->status, infra::utf8::to_lossy(run->standard_output),
                      infra::utf8::to_lossy(run->standard_error)};
}

std::string exit_status_text(const platform::ExitStatus& status) {
  if (status.code) return "exit status: " + std::to_string(*status.code);
  if (status.signal) {
    // A glibc call that gives null for a number without a known signal name.
    const char* name = ::sigabbrev_np(*status.signal);
    return "signal: " + std::to_string(*status.signal) + " (SIG" + (name ? name : "UNKNOWN") + ")";
  }
  return "exit status: unknown";
}

std::string last_lines(std::string_view text, std::size_t count) {
  // Holds views into text, so no line is copied until the result is joined.
  std::deque<std::string_view> kept;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    kept.push_back(line);
    // Keeps at most count lines at a time. For "a\r\nb\nc" and 2, "a" is dropped when "c" arrives
    // and the result is "b\nc"; a count of 0 gives an empty string.
    if (kept.size() > count) kept.pop_front();
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out.append(kept[i]);
  }
  return out;
}

std::string installer_failure_message(const InstallerRun& run, const fs::path& game_root) {
  auto log = infra::file_text::read_text(game_root / "installer.jar.log",
                                         infra::file_text::File::installer_log);
  // A log that cannot be read leaves this part empty and does not hide the status and the two
  // streams.
  const std::string lines = log ? last_lines(*log, INSTALLER_LOG_LINES) : std::string();
  return "Forge installer завершился ошибкой (" + exit_status_text(run.status) +
         "). stdout: " + run.standard_output + "\nstderr: " + run.standard_error +
         "\ninstaller.jar.log (последние строки):\n" + lines;
}

}  // namespace services::game::install
