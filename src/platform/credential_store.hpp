#pragma once
// The platform's credential store: named items, each holding one secret text. The backend is
// the Secret Service (the desktop keyring on the session bus) or, where the session offers none,
// a file that only the user can read. Which one holds the secrets is recorded at the first write
// and never changes silently afterwards, since secrets written to one are invisible in the other;
// QUARNEL_CREDENTIAL_STORE=secret-service|file chooses it explicitly.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::credentials {

inline constexpr std::string_view SECRET_SERVICE = "secret-service";
inline constexpr std::string_view FILE_BACKEND = "file";

// What the two files of the store may hold when read. The file backend's "credentials.json"
// keeps the tokens of every account that accounts.json and profile.json name (some KiB each),
// so it takes their bound; the record "backend" names one or two backends. A file past its
// bound, or one that is no regular file, is refused naming it and the bound, never waited on.
inline constexpr std::uint64_t MAX_CREDENTIAL_FILE_BYTES = 16ull << 20;
inline constexpr std::uint64_t MAX_CREDENTIAL_RECORD_BYTES = 4ull << 10;

class Store {
 public:
  virtual ~Store() = default;
  virtual std::string_view backend() const = 0;
  // The item's secret; none when the item does not exist.
  virtual std::expected<std::optional<std::string>, std::string> read(std::string_view item) = 0;
  // Creates or replaces the item.
  virtual std::expected<void, std::string> write(std::string_view item,
                                                 std::string_view secret) = 0;
  // Deletes the item; one that does not exist is already gone.
  virtual std::expected<void, std::string> remove(std::string_view item) = 0;
};

// The store whose record and file backend live in `folder` (created 0700 at the first write).
std::expected<std::unique_ptr<Store>, std::string> open_store(const std::filesystem::path& folder);

// Why the store in `folder` cannot give any item back when the file backend is the one in use
// and its file is damaged (see credential_backends.hpp); none otherwise. Its writes refuse on
// such a file all the same.
std::optional<std::string> damaged_file(const std::filesystem::path& folder);

// Removes `items` from the backend a recorded change of choice left behind (the record notes
// it when it is replaced), or from a private file still present beside a recorded keyring:
// nothing reads secrets there any more. Runs only while the recorded backend is the one in
// use; one that cannot be reached now keeps its note for a later start.
std::expected<void, std::string> remove_left_behind(const std::filesystem::path& folder,
                                                    std::span<const std::string_view> items);

// Tests: every open_store answers a store that forwards to `store` until it is reset with null.
void set_store_override(std::shared_ptr<Store> store);

}  // namespace platform::credentials
