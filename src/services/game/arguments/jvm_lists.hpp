#pragma once
// Repairs of a JVM argument list: what the launcher sets itself, the module flags Forge cannot
// live with, and the opens and ignore list it needs. Pure list operations; none fails.
#include <string>
#include <string_view>
#include <vector>

namespace services::game::arguments {

// Drops "-cp", "-classpath" and "-Djava.library.path" with the argument after each, and every
// "-Djava.library.path=…".
std::vector<std::string> filter_launcher_owned_jvm_args(const std::vector<std::string>& args);

// True when the module named before any "=" and "/" starts with "cpw.mods.",
// "org.objectweb.asm" or "org.openjdk.nashorn".
bool is_problematic_module(std::string_view text);

struct ForgeJvmFilter {
  std::vector<std::string> kept;
  std::vector<std::string> removed;  // a flag and its value as one entry, joined by a space
};
// Removes "--add-opens"/"--add-exports" pairs and "--add-opens=…"/"--add-exports=…" arguments
// whose module is problematic.
ForgeJvmFilter filter_forge_problematic_jvm_args(const std::vector<std::string>& args);

// Appends the opens of java.lang.invoke and java.util.jar unless they are already given.
void ensure_forge_safe_opens(std::vector<std::string>& args);

// Adds "<base>.jar" to the first "-DignoreList=" argument unless it lists it already.
void ensure_forge_ignore_list_includes_vanilla_client_jar(std::vector<std::string>& args,
                                                          std::string_view base_version_id);

}  // namespace services::game::arguments
