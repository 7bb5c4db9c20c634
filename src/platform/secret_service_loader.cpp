// Finds the Secret Service module beside the executable and opens stores through it.
#include "env/overlay.hpp"
#include "infra/try.hpp"
#include "platform/credential_backends.hpp"
#include "platform/module_loader.hpp"
#include "platform/secret_service_module.hpp"

namespace platform::credentials {
namespace {

// The entry point, or why there is none. Loaded once; the module stays for the process's life,
// since the stores it made may outlive any caller.
std::expected<SecretServiceEntry, std::string> load_entry() {
  auto entry =
      TRY(load_module_entry("Secret Service", SECRET_SERVICE_MODULE, SECRET_SERVICE_ENTRY));
  return reinterpret_cast<SecretServiceEntry>(entry);
}

}  // namespace

std::expected<std::unique_ptr<Store>, std::string> secret_service_store(std::string folder) {
  // From the process only: it is the bus libsecret reads; without one, asking would start one.
  if (!env::get_from_process("DBUS_SESSION_BUS_ADDRESS"))
    return std::unexpected("Secret Service: no session bus (DBUS_SESSION_BUS_ADDRESS is unset)");
  static const std::expected<SecretServiceEntry, std::string> entry = load_entry();
  const SecretServiceEntry make = TRY(entry);
  std::expected<std::unique_ptr<Store>, std::string> store =
      std::unexpected(std::string("Secret Service: the module answered nothing"));
  make(folder, store);
  return store;
}

}  // namespace platform::credentials
