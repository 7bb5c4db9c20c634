// Finds the Secret Service module beside the executable and opens stores through it.
#include <dlfcn.h>

#include "platform/credential_backends.hpp"
#include "platform/executable.hpp"
#include "platform/secret_service_module.hpp"

namespace platform::credentials {
namespace {

// The entry point, or why there is none. Loaded once; the module stays for the process's life,
// since the stores it made may outlive any caller.
std::expected<SecretServiceEntry, std::string> load_entry() {
  // Only the executable's own folder is searched, never the library path or the working folder.
  const auto exe = executable_path();
  if (!exe) return std::unexpected("Secret Service: the program's own folder is unknown");
  const std::string file = (exe->parent_path() / SECRET_SERVICE_MODULE).string();
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return std::unexpected("Secret Service: cannot load " + file + ": " + ::dlerror());
  void* entry = ::dlsym(module, SECRET_SERVICE_ENTRY);
  if (!entry) return std::unexpected("Secret Service: " + file + " has no " + SECRET_SERVICE_ENTRY);
  return reinterpret_cast<SecretServiceEntry>(entry);
}

}  // namespace

std::expected<std::unique_ptr<Store>, std::string> secret_service_store(std::string folder) {
  static const std::expected<SecretServiceEntry, std::string> entry = load_entry();
  if (!entry) return std::unexpected(entry.error());
  std::expected<std::unique_ptr<Store>, std::string> store =
      std::unexpected(std::string("Secret Service: the module answered nothing"));
  (*entry)(folder, store);
  return store;
}

}  // namespace platform::credentials
