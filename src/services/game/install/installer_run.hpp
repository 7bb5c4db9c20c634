#pragma once
// Running a Forge or NeoForge installer jar against the game root: a "--help" probe tells which
// options this installer generation knows, then the real run installs the client into the game
// root. Output is captured, not shown; it reaches the user only in the failure message.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "platform/run_program.hpp"

namespace services::game::install {

// The runner needs a limit; an installer may download for a long time, so it is a day.
inline constexpr std::chrono::milliseconds INSTALLER_TIME_LIMIT = std::chrono::hours(24);
inline constexpr std::size_t INSTALLER_LOG_LINES = 30;

struct InstallerRun {
  platform::ExitStatus status;
  std::string standard_output;  // decoded, ill-formed bytes replaced
  std::string standard_error;
};

// Probes the installer, logs the mirror and mode console lines and runs it with the game root
// as its working folder. Fails only when the installer cannot be started or waited for.
std::expected<InstallerRun, std::string> run_forge_installer(
    app::EventSink& app, const std::string& java, const std::filesystem::path& jar,
    const std::filesystem::path& game_root);

// "exit status: 1", or "signal: 9 (SIGKILL)" for a process ended by a signal.
std::string exit_status_text(const platform::ExitStatus& status);

// The last `count` lines of the text in file order, joined with line feeds. A carriage return
// before a line feed is not part of the line; a final line feed starts no empty line.
std::string last_lines(std::string_view text, std::size_t count);

// The failure message of a run that did not succeed, with the last lines of installer.jar.log
// in the game root (none when it is missing or not UTF-8).
std::string installer_failure_message(const InstallerRun& run,
                                      const std::filesystem::path& game_root);

}  // namespace services::game::install
