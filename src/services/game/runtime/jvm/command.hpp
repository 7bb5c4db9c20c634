#pragma once
// The last step before the game starts: which Java runs it and the final JVM option list (heap
// flags first, the launcher's options, then the user's filtered ones and the IPv6 preference).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/java.hpp"
#include "models/profile.hpp"
#include "models/settings.hpp"
#include "services/game/runtime/jvm/user_flags.hpp"

namespace services::game::runtime::jvm {

struct JavaCommandInput {
  std::string runtime_java;                    // the Mojang runtime chosen for the version
  const models::settings::Settings& settings;  // `ram_mb`
  const std::optional<models::profile::InstanceSettings>& instance;  // `jvm_args`
  const models::java::JavaSettings& java;
  PlaceholderValues places;                // game, natives and assets folders, version, class path
  std::vector<std::string> jvm_args;       // the launcher's list so far
  std::optional<std::string> forced_java;  // used unchanged when given
};

struct JavaCommand {
  std::string java;
  std::vector<std::string> jvm_args;
  bool operator==(const JavaCommand&) const = default;
};

// What the builder asks of the machine; tests pose as another one.
struct JvmProbe {
  std::function<std::optional<std::uint8_t>(std::string_view java)> java_major;
  std::function<std::uint64_t()> total_memory_mb;  // 0 when unknown
  DiagnosticSink diagnostic = write_to_stderr;
};
// Runs the executable for its version and reads the real memory size.
JvmProbe real_jvm_probe();

JavaCommand build_java_command(JavaCommandInput input, const JvmProbe& probe = real_jvm_probe());

// The custom `java_path` when it is an executable file, else the runtime Java (with a note on
// standard error). A bare "java"/"javaw" name is refused: the launch must not pick up whatever
// the search path offers in place of the runtime it checked.
std::string choose_java_executable(const std::string& runtime_java,
                                   const std::optional<std::string>& java_path,
                                   const DiagnosticSink& diagnostic = write_to_stderr);

// Drops every "--add-opens" with its value and every "--add-opens=…"; Java 8 refuses them.
void remove_add_opens_for_java_under_9(std::vector<std::string>& args);

}  // namespace services::game::runtime::jvm
