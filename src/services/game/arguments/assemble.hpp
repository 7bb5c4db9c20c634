#pragma once
// The argument stage of a launch: from a merged version description and the values of one
// launch to the JVM list (before memory and user flags) and the game list, with the argument
// dump written and the join arguments checked. After the pipeline has built the final JVM
// command, `finish_jvm_list` adds the authlib-injector agent and filters Forge's module flags.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "services/game/arguments/features.hpp"
#include "services/game/arguments/placeholders.hpp"
#include "services/game/runtime/jvm/user_flags.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::arguments {

using runtime::jvm::DiagnosticSink;

struct WindowSize {
  std::optional<std::uint32_t> width{};
  std::optional<std::uint32_t> height{};
};

// An Ely.by launch's injector: "-javaagent:<jar>=<server>".
struct AuthlibInjectorAgent {
  std::filesystem::path jar{};
  std::string server{};
};

// The account values the diagnostics line and the dump show.
struct AccountSummary {
  std::string auth_mode{};  // "microsoft", "offline" or "ely"
  std::string user_type{};  // "msa", "legacy" or "mojang"
  bool has_access_token = false;
  bool authlib_injector = false;
};

struct ArgumentStageInput {
  const version_types::VersionDetail& detail;  // merged with its parent
  bool is_fabric_or_quilt = false;             // built from a loader's profile.json
  bool is_forge = false;
  std::string base_version_id{};  // `inheritsFrom`, else the launched id
  std::string version_id{};       // the launched id
  std::uint32_t java_major = 0;
  LaunchFeatures features{};
  LaunchPlaceholderValues placeholders{};
  const platform::Host& host = platform::host();
  std::filesystem::path client_jar{};
  std::filesystem::path natives_dir{};
  std::optional<std::string> logging_argument{};  // ends the version's JVM arguments
  WindowSize instance_window{};  // the instance settings' size (both absent without settings)
  WindowSize launcher_window{};  // the effective launcher settings' size
  std::optional<std::string> raw_server_address{};  // as the user gave it (dump only)
  std::optional<std::string> join_address{};        // trimmed, absent when blank
  std::filesystem::path game_dir{};                 // working folder; holds "quickPlay"
  std::optional<AuthlibInjectorAgent> authlib_injector{};
  AccountSummary account{};
  DiagnosticSink diagnostic = runtime::jvm::write_to_stderr;
};

struct ArgumentStageResult {
  std::vector<std::string> jvm_args{};   // to be handed to build_java_command
  std::vector<std::string> game_args{};  // after the main class
  std::vector<std::filesystem::path> dump_places{};
  std::filesystem::path dump_path{};  // the last place, named in the check messages
};

// Builds both lists, logs the join and account lines, writes the dump and runs the two
// consistency checks; only those checks fail.
std::expected<ArgumentStageResult, std::string> assemble_launch_arguments(
    const ArgumentStageInput& input);

// The final JVM list: the injector agent first (when given), then, for Forge, the module filter
// over everything; logs "[Launch] Forge: …, Java: …" and what the filter removed.
std::vector<std::string> finish_jvm_list(
    std::vector<std::string> jvm_args, const std::optional<AuthlibInjectorAgent>& injector,
    bool is_forge, std::string_view java_executable,
    const DiagnosticSink& diagnostic = runtime::jvm::write_to_stderr);

}  // namespace services::game::arguments
