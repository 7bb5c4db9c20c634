/*
 * Derives a lock file from the game root and the instance's id, so that processes which agree on
 * both meet at the same file. Both ways of holding make the file's folder first; then hold waits
 * under a watch, sharing the lock among readers, while try_hold answers without waiting.
 */
#include "app/instance_lock.hpp"

#include <algorithm>
#include <system_error>

#include "app/paths.hpp"
#include "infra/file_lock.hpp"
#include "infra/sha256.hpp"
#include "infra/try.hpp"

namespace app::instance_lock {
namespace {

namespace fs = std::filesystem;
using infra::file_lock::Kind;

constexpr std::size_t MAX_PLAIN_ID = 64;

// Decides which ids stand in the file name as they are; an empty id, a longer one, or one with a
// dot, a slash or a non-ASCII letter is hashed by lock_file.
bool plain_id(std::string_view id) {
  return !id.empty() && id.size() <= MAX_PLAIN_ID && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::expected<fs::path, std::string> made_lock_file(const fs::path& game_root,
                                                    std::string_view id) {
  const fs::path file = lock_file(game_root, id);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected("Не удалось создать папку блокировок " + file.parent_path().string() +
                           ": " + ec.message());
  return file;
}

std::string what(std::string_view id) { return "сборку " + std::string(id); }

}  // namespace

// Only computes the path and makes no folder. The naming rule must stay the same for all
// processes: one that derived another name would lock another file and shut nobody out. A SHA-256
// in hex has 64 digits, so with either kind of name the file name has at most 9 + 64 + 5 = 78
// characters.
fs::path lock_file(const fs::path& game_root, std::string_view id) {
  const std::string name = plain_id(id) ? std::string(id) : infra::sha256::hex_of(id);
  return paths::locks_dir(game_root) / ("instance-" + name + ".lock");
}

std::expected<infra::UniqueFd, std::string> hold(const fs::path& game_root, std::string_view id,
                                                 Use use,
                                                 const infra::file_lock::WaitWatch& watch) {
  const fs::path file = TRY(made_lock_file(game_root, id));
  return infra::file_lock::lock_watched(file, use == Use::read ? Kind::shared : Kind::exclusive,
                                        what(id), AWAITED, watch);
}

// Asks for the exclusive kind, so a single reader is enough to make it answer none; an error is
// kept for a lock that could not be tried.
std::expected<std::optional<infra::UniqueFd>, std::string> try_hold(const fs::path& game_root,
                                                                    std::string_view id) {
  const fs::path file = TRY(made_lock_file(game_root, id));
  auto held = infra::file_lock::try_lock(file, Kind::exclusive);
  if (!held)
    return std::unexpected(infra::file_lock::failure_message(what(id), file, held.error()));
  return held;
}

}  // namespace app::instance_lock
