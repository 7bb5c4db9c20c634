#pragma once
// The Secret Service backend lives in a module of its own, loaded at its first use: libsecret
// and the GLib stack below it are a dozen libraries that every start of the program would
// otherwise map and relocate, though most runs never touch the keyring.
#include <expected>
#include <memory>
#include <string>

#include "platform/credential_store.hpp"

namespace platform::credentials {

// The module's file name; it lies beside the executable.
inline constexpr const char* SECRET_SERVICE_MODULE = "quarnel-secret-service.so";

// Its one entry point, looked up by this name: opens the store of `folder` into `out`.
inline constexpr const char* SECRET_SERVICE_ENTRY = "quarnel_open_secret_service_store";
using SecretServiceEntry = void (*)(const std::string& folder,
                                    std::expected<std::unique_ptr<Store>, std::string>& out);

}  // namespace platform::credentials
