#include "platform/module_loader.hpp"

#include <dlfcn.h>

#include "platform/executable.hpp"

namespace platform {

std::expected<void*, std::string> load_module_entry(const std::string& what, const char* file,
                                                    const char* entry) {
  // Only the executable's own folder is searched, never the library path or the working folder.
  const auto exe = executable_path();
  if (!exe) return std::unexpected(what + ": the program's own folder is unknown");
  const std::string path = (exe->parent_path() / file).string();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return std::unexpected(what + ": cannot load " + path + ": " + ::dlerror());
  void* found = ::dlsym(module, entry);
  if (!found) return std::unexpected(what + ": " + path + " has no " + entry);
  return found;
}

}  // namespace platform
