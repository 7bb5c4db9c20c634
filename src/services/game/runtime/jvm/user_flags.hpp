#pragma once
// The user's own JVM options as they join the launcher's: flags that would attach a debugger
// or agent, or replace the class path, module path or natives path the launcher sets, are
// dropped with a note on standard error; the rest get the basic placeholders filled in.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::runtime::jvm {

struct PlaceholderValues {
  std::string classpath;
  std::string natives_dir;
  std::string game_dir;
  std::string assets_dir;
  std::string version_id;
};

// Every "${classpath}", "${natives}", "${gameDir}", "${assetsDir}" and "${version}", in this
// order; other keys stay.
std::string replace_basic_placeholders(std::string_view text, const PlaceholderValues& values);

// Receives each note about a dropped flag (a whole line, ending with "\n").
using DiagnosticSink = std::function<void(std::string_view)>;
void write_to_stderr(std::string_view line);

// Splits `options` into its options (comment lines left out), filters them and appends what
// passes to `out`.
void append_user_jvm_options(std::string_view options, const PlaceholderValues& values,
                             std::vector<std::string>& out,
                             const DiagnosticSink& diagnostic = write_to_stderr);

}  // namespace services::game::runtime::jvm
