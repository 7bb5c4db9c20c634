/*
 * Answers two separate questions: whether the game this launcher started still runs, and whether
 * some Minecraft client runs on the machine. The first compares the shared recorded id with the
 * supervision's view; the second scans the process list and judges each entry by its name and
 * command line. The scan can skip one process id, so a caller can leave out a game it already
 * knows.
 */
#include "services/game/launcher/process/running.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "services/game/launcher/process/state.hpp"
#include "services/game/launcher/process/supervision.hpp"

namespace services::game::launcher::process {
namespace {

using infra::text::ascii_lower;

// Must stay in lower case: they are searched for in a command line that has been lowered, so a
// capital letter would never match.
constexpr std::array<std::string_view, 6> STRONG_MARKERS{"net.minecraft.client.main.main",
                                                         "--gamedir",
                                                         "cpw.mods.bootstraplauncher",
                                                         "fabric-loader",
                                                         "org.quiltmc.loader",
                                                         "minecraft.client.main"};

// The bare names must match whole, so "javac" fails, while a name such as "javaw.exe" may have
// other text around it.
bool is_java_name(std::string_view name) {
  return name == "java" || name == "javaw" || name.find("java.exe") != std::string_view::npos ||
         name.find("javaw.exe") != std::string_view::npos;
}

bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

bool looks_like_minecraft_client(const platform::ProcessEntry& process) {
  const std::string name = ascii_lower(infra::utf8::to_lossy(process.name));
  if (!is_java_name(name)) return false;
  std::string joined;
  for (const std::string& arg : process.command_line) {
    if (!joined.empty()) joined += ' ';
    joined += infra::utf8::to_lossy(arg);
  }
  const std::string line = ascii_lower(std::move(joined));
  if (std::ranges::any_of(STRONG_MARKERS, [&](std::string_view m) { return has(line, m); }))
    return true;
  // Weaker words count only together: "java -Djava.library.path=/x/natives -jar
  // minecraft-main.jar" has no strong marker but passes with "main", "minecraft" and "natives".
  return has(line, "main") && has(line, "minecraft") &&
         (has(line, "natives") || has(line, "--accesstoken"));
}

bool any_minecraft_client_except(std::span<const platform::ProcessEntry> processes,
                                 std::uint64_t skip) {
  return std::ranges::any_of(processes, [&](const platform::ProcessEntry& p) {
    return !(skip != 0 && p.pid == skip) && looks_like_minecraft_client(p);
  });
}

bool is_minecraft_java_process_running_except(std::uint64_t skip) {
  return any_minecraft_client_except(platform::list_processes(), skip);
}

bool is_our_game_process_alive() {
  const std::uint64_t pid = GAME_PROCESS_PID.load(std::memory_order_acquire);
  return pid != 0 && supervised_game_runs(pid);
}

bool is_game_running_now() {
  const std::uint64_t pid = GAME_PROCESS_PID.load(std::memory_order_acquire);
  if (pid == 0) return false;
  if (supervised_game_runs(pid)) return true;
  // Only this game's id is cleared; a game started meanwhile keeps its own.
  std::uint64_t expected = pid;
  // If id 100 was read above and a new launch has since stored 200, the exchange fails and 200
  // stays.
  GAME_PROCESS_PID.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  return false;
}

}  // namespace services::game::launcher::process
