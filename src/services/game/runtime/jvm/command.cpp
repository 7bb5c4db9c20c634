/*
 * Builds the Java command in one pass: the executable is settled first, because its major version
 * decides whether the launcher's --add-opens options stay. The option list then grows in a fixed
 * order, from heap flags to the launcher's list, the user's options and the IPv6 properties. The
 * machine is reached mostly through the probe, while a custom path is checked directly on the file
 * system.
 */
#include "services/game/runtime/jvm/command.hpp"

#include <filesystem>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "platform/memory.hpp"
#include "services/java/detect.hpp"
#include "services/java/memory.hpp"

namespace services::game::runtime::jvm {
namespace {

namespace fs = std::filesystem;
using infra::text::ascii_lower;
using java::memory::choose_heap_sizes;
using java::memory::format_memory_size;
using java::memory::HeapSizes;

// "Java.exe" alone matches, since case is ignored; "bin/java" does not, since it names a folder.
bool is_bare_java_name(const fs::path& path) {
  const std::string name = ascii_lower(path.filename().string());
  const bool java_name =
      name == "java" || name == "javaw" || name == "java.exe" || name == "javaw.exe";
  return java_name && path.parent_path().empty();
}

}  // namespace

JvmProbe real_jvm_probe() {
  return JvmProbe{
      .java_major =
          [](std::string_view java) {
            // Whole mebibytes, rounded down: 17179869184 bytes give 16384, and 0 stays 0, the mark
            // for an unknown size.
            return services::java::detect::detect_java_major_version(java);
          },
      .total_memory_mb = [] { return platform::total_memory_bytes() / (1024 * 1024); },
  };
}

std::string choose_java_executable(const std::string& runtime_java,
                                   const std::optional<std::string>& java_path,
                                   const DiagnosticSink& diagnostic) {
  // An unset or blank path picks the runtime Java without a note; only a path that was given and
  // refused is reported.
  if (!java_path) return runtime_java;
  const std::string custom(infra::text::trim(*java_path));
  if (custom.empty()) return runtime_java;
  const fs::path path(custom);
  // The user's file is never changed to make it start: one that is no executable file (a text
  // file, a JDK's home folder) is refused.
  if (!is_bare_java_name(path) && infra::fs_query::is_executable_file(path)) return custom;
  diagnostic("[Launch] Кастомный Java путь недоступен (" + custom +
             "), используем runtime лаунчера\n");
  return runtime_java;
}

void remove_add_opens_for_java_under_9(std::vector<std::string>& args) {
  std::vector<std::string> kept;
  kept.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--add-opens") {
      // The two-word form keeps its value in the next argument, which must go too or it would be
      // left as a stray argument. As the last argument it simply ends the loop.
      ++i;
      continue;
    }
    if (args[i].starts_with("--add-opens=")) continue;
    kept.push_back(std::move(args[i]));
  }
  args = std::move(kept);
}

JavaCommand build_java_command(JavaCommandInput input, const JvmProbe& probe) {
  JavaCommand out;
  out.java = input.forced_java ? *input.forced_java
                               : choose_java_executable(input.runtime_java, input.java.java_path,
                                                        probe.diagnostic);
  // `input` was taken by value, so its list can be edited and moved from here.
  std::vector<std::string>& args = input.jvm_args;
  // When the version cannot be found out, the list is left as it is.
  if (auto major = probe.java_major(out.java); major && *major < 9)
    remove_add_opens_for_java_under_9(args);

  const HeapSizes heap = choose_heap_sizes(input.settings.ram_mb, input.java.xms, input.java.xmx,
                                           probe.total_memory_mb());
  out.jvm_args.push_back("-Xms" + format_memory_size(heap.min_mb));
  out.jvm_args.push_back("-Xmx" + format_memory_size(heap.max_mb));
  // The launcher's own heap flags are dropped, so the pair chosen above is not overridden by them.
  for (std::string& a : args)
    if (!a.starts_with("-Xms") && !a.starts_with("-Xmx")) out.jvm_args.push_back(std::move(a));

  // The instance's options come before the general ones, which also need their switch turned on.
  if (input.instance && input.instance->jvm_args)
    append_user_jvm_options(*input.instance->jvm_args, input.places, out.jvm_args,
                            probe.diagnostic);
  if (input.java.use_custom_jvm_args && input.java.jvm_args)
    append_user_jvm_options(*input.java.jvm_args, input.places, out.jvm_args, probe.diagnostic);
  if (input.java.prefer_ipv6_network) {
    // Placed after the user's options, because for a repeated system property the JVM keeps the
    // last value.
    out.jvm_args.push_back("-Djava.net.preferIPv4Stack=false");
    out.jvm_args.push_back("-Djava.net.preferIPv6Addresses=true");
  }
  return out;
}

}  // namespace services::game::runtime::jvm
