/*
 * Connects the page to the launcher's own Java runtimes and to the Java found on the machine. The
 * commands for the launcher's runtimes resolve the game root anew on each call, so they follow the
 * settings as they stand at that moment; detection and the check of JVM options do without it.
 */
#include "commands/java_commands.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "java_runtime/installed.hpp"
#include "java_runtime/reinstall.hpp"
#include "java_runtime/verify.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/java/detect.hpp"
#include "services/java/validate.hpp"

namespace commands {
namespace {

namespace settings = services::game::settings;

Result list_installed_java_runtimes(const Args&, const Context&) {
  // If the game root can't be resolved, its error becomes the command's answer and no listing is
  // tried.
  return answer_of(java_runtime::list_installed_runtimes(TRY(settings::game_root_dir())));
}

Result verify_java_runtimes(const Args& args, const Context&) {
  // Major versions are read as 8-bit numbers, such as 17 or 21. Without "majors" the empty
  // optional is passed on as it is, which differs from an empty list.
  auto majors = TRY(args.optional<std::vector<std::uint8_t>>("majors"));
  return answer_of(
      java_runtime::verify_installed_java_runtimes(TRY(settings::game_root_dir()), majors));
}

Result reinstall_java_runtimes(const Args& args, const Context& context) {
  auto majors = TRY(args.optional<std::vector<std::uint8_t>>("majors"));
  // A wait for another install is said in the console; the download cancel ends it, as it ends
  // the downloads.
  return answer_of(java_runtime::reinstall_java_runtimes(
      TRY(settings::game_root_dir()), majors,
      services::game::job_waits::java_reinstall_wait(context.app)));
}

Result detect_java_runtimes(const Args&, const Context&) {
  // Detection has no error to report here: whatever it returns is converted directly.
  return json::to_document(services::java::detect::detect_java_runtimes());
}

Result validate_java_args(const Args& args, const Context&) {
  // The path may be missing while the option text may not, so options can be checked before a Java
  // is picked.
  auto java_path = TRY(args.optional<std::string>("javaPath"));
  auto text = TRY(args.required<std::string>("args"));
  return answer_of(services::java::validate::validate_java_args(java_path, text));
}

}  // namespace

void register_java_commands(CommandTable& table) {
  // The listing is the one command here that runs on the calling thread; the others are left to
  // workers.
  table.add("list_installed_java_runtimes", Kind::sync, list_installed_java_runtimes);
  table.add("verify_java_runtimes", Kind::async, verify_java_runtimes);
  table.add("reinstall_java_runtimes", Kind::async, reinstall_java_runtimes);
  table.add("detect_java_runtimes", Kind::async, detect_java_runtimes);
  table.add("validate_java_args", Kind::async, validate_java_args);
}

}  // namespace commands
