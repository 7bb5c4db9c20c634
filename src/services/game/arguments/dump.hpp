#pragma once
// qrnl-last-launch-args.txt: what a launch was about to do, for support. Written to the game
// folder, the launcher data folder and the game root; secrets are masked and write failures
// only logged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/arguments/features.hpp"
#include "services/game/runtime/jvm/user_flags.hpp"

namespace services::game::arguments {

using runtime::jvm::DiagnosticSink;

// "true" or "false", as the dumps and diagnostics print flags.
std::string_view yes_no(bool value);

inline constexpr std::string_view LAUNCH_DUMP_FILE_NAME = "qrnl-last-launch-args.txt";

// game folder, launcher data folder (when known), game root (when known and not already
// listed), each joined with the file name.
std::vector<std::filesystem::path> launch_dump_places(const std::filesystem::path& game_dir);

// The game arguments, one per line after two spaces; session values behind "--session",
// "--sessionId", "--accessToken" and "--userProperties" and any "token:…" argument are
// redacted, and every occurrence of `access_token` (when it is a real token) is masked.
std::string format_game_args_for_dump(const std::vector<std::string>& args,
                                      std::string_view access_token = {});

// Masks every occurrence of the token in the text; "", "0" and "offline" are not secrets.
std::string mask_access_token(std::string text, std::string_view access_token);

// The dump written when the account step gives up or falls back.
void write_launch_auth_dump(const std::filesystem::path& game_dir, std::string_view version_id,
                            const std::optional<std::string>& raw_server_address,
                            std::string_view auth_mode, std::string_view user_type,
                            bool has_access_token, bool authlib_injector_used,
                            std::string_view note);

struct FullLaunchDump {
  std::string version_id{};
  std::optional<std::string> raw_server_address{};
  std::optional<std::string> join_address{};
  std::string game_dir{};
  std::string auth_mode{};
  std::string user_type{};
  bool has_access_token = false;
  bool authlib_injector = false;
  arguments::LaunchFeatures features{};
  std::vector<std::string> game_args{};
  std::string access_token{};  // masked wherever it appears
};

std::string full_launch_dump_text(const FullLaunchDump& dump);

// Writes the full dump to every place of the game folder; returns the places (the last one is
// named by the launch's check messages).
std::vector<std::filesystem::path> write_full_launch_dump(
    const std::filesystem::path& game_dir, const FullLaunchDump& dump,
    const DiagnosticSink& diagnostic = runtime::jvm::write_to_stderr);

}  // namespace services::game::arguments
