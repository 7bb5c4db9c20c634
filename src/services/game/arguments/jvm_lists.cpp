/*
 * Rewrites lists of JVM arguments by plain text matching. The two filters walk the list by index,
 * so that a flag and the separate argument holding its value can be skipped together, and build
 * new lists in the old order. The two ensure functions change the caller's vector in place and
 * look for their entry before adding it.
 */
#include "services/game/arguments/jvm_lists.hpp"

#include "infra/text.hpp"

namespace services::game::arguments {

namespace {

bool contains(const std::vector<std::string>& args, std::string_view part) {
  for (const auto& arg : args)
    if (arg.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

std::vector<std::string> filter_launcher_owned_jvm_args(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-cp" || arg == "-classpath" || arg == "-Djava.library.path") {
      ++i;  // its value goes with it
      continue;
    }
    if (arg.starts_with("-Djava.library.path=")) continue;
    kept.push_back(arg);
  }
  return kept;
}

bool is_problematic_module(std::string_view text) {
  // A missing separator gives npos, which substr takes as "to the end", so each cut then keeps the
  // whole text. "cpw.mods.securejarhandler/cpw.mods.util=ALL-UNNAMED" loses its "=" part, then its
  // package, and "cpw.mods.securejarhandler" matches.
  std::string_view module = text.substr(0, text.find('='));
  module = infra::text::trim(module);
  module = module.substr(0, module.find('/'));
  return module.starts_with("cpw.mods.") || module.starts_with("org.objectweb.asm") ||
         module.starts_with("org.openjdk.nashorn");
}

ForgeJvmFilter filter_forge_problematic_jvm_args(const std::vector<std::string>& args) {
  ForgeJvmFilter out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool pair_flag = arg == "--add-opens" || arg == "--add-exports";
    // The bounds test guards args[i + 1]; a flag that ends the list falls through and is kept.
    if (pair_flag && i + 1 < args.size() && is_problematic_module(args[i + 1])) {
      out.removed.push_back(arg + " " + args[i + 1]);
      ++i;
      continue;
    }
    if (arg.starts_with("--add-opens=") || arg.starts_with("--add-exports=")) {
      // The first "=" ends the flag itself: "--add-opens=java.base/java.util=ALL-UNNAMED" leaves
      // "java.base/java.util=ALL-UNNAMED", whose module java.base is kept.
      const std::string_view rest = std::string_view(arg).substr(arg.find('=') + 1);
      if (is_problematic_module(rest.substr(0, rest.find('=')))) {
        out.removed.push_back(arg);
        continue;
      }
    }
    out.kept.push_back(arg);
  }
  return out;
}

void ensure_forge_safe_opens(std::vector<std::string>& args) {
  if (!contains(args, "java.lang.invoke=ALL-UNNAMED")) {
    args.emplace_back("--add-opens");
    args.emplace_back("java.base/java.lang.invoke=ALL-UNNAMED");
  }
  if (!contains(args, "java.base/java.util.jar=ALL-UNNAMED")) {
    args.emplace_back("--add-opens");
    args.emplace_back("java.base/java.util.jar=ALL-UNNAMED");
  }
}

void ensure_forge_ignore_list_includes_vanilla_client_jar(std::vector<std::string>& args,
                                                          std::string_view base_version_id) {
  constexpr std::string_view prefix = "-DignoreList=";
  const std::string jar = std::string(base_version_id) + ".jar";
  for (std::string& arg : args) {
    if (!arg.starts_with(prefix)) continue;
    const std::string_view entries = std::string_view(arg).substr(prefix.size());
    std::size_t start = 0;
    // The "<=" admits an empty last entry: for "a.jar," start becomes 6, the size, and substr
    // gives empty text. Entries are compared whole, so "forge-1.20.1.jar" does not pass for
    // "1.20.1.jar".
    while (start <= entries.size()) {
      const std::size_t comma = entries.find(',', start);
      const std::size_t end = comma == std::string_view::npos ? entries.size() : comma;
      if (entries.substr(start, end - start) == jar) return;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    arg += "," + jar;
    return;
  }
}

}  // namespace services::game::arguments
