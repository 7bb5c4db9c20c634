#pragma once
// The two real backends of the credential store.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/credential_store.hpp"

namespace platform::credentials {

inline constexpr std::string_view FILE_STORE_NAME = "credentials.json";

// All items in one JSON object in `folder`/"credentials.json": mode 0600 in a 0700 folder,
// replaced whole through a temporary file, and tightened back when found looser. A file whose
// content is no such object is damaged: every read, write and removal refuses with the words
// of `file_store_damage`, so that nothing is written over what may still be recovered.
std::unique_ptr<Store> file_store(std::filesystem::path folder);

// Why the file in `folder` is damaged; none when it reads (or does not exist, or cannot be read
// for another reason, which its reads report themselves).
std::optional<std::string> file_store_damage(const std::filesystem::path& folder);

// Items in the default keyring collection, told apart by the folder they belong to. Fails
// when no session bus is configured or no Secret Service answers on it.
std::expected<std::unique_ptr<Store>, std::string> secret_service_store(std::string folder);

}  // namespace platform::credentials
