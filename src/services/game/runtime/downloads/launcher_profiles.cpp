/*
 * Makes sure the launcher profile document selects a profile for the game folder. The present
 * document is loaded, or an empty one started; missing or mistyped parts are filled in, a profile
 * is chosen by its gameDir, and the result is written back whole. One in-memory document passes
 * through these steps, so keys that are not touched reach the new file with their values. Failures
 * come back as text, and nothing is written unless every earlier step succeeded.
 */
#include "services/game/runtime/downloads/launcher_profiles.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"

namespace services::game::runtime::downloads {
namespace {

namespace fs = std::filesystem;
// Objects keep their keys in ascending byte order, which is the order the file is written in.
using Document = nlohmann::json;

constexpr std::string_view NIL_UUID = "00000000-0000-0000-0000-000000000000";
constexpr std::string_view NIL_USER = "00000000000000000000000000000000";
constexpr std::string_view EPOCH = "1970-01-01T00:00:00.000Z";

// The present document, or an empty one when there is none or it is not a JSON object.
std::expected<Document, std::string> load(const fs::path& file) {
  // A missing file and one with unusable JSON both start from an empty object, but a file that
  // exists and cannot be read is an error, so its contents are not replaced unseen.
  if (!infra::fs_query::exists(file)) return Document::object();
  auto text = infra::file_text::read_text(file, infra::file_text::File::game_settings);
  if (!text) return std::unexpected("Не удалось прочитать launcher_profiles.json: " + text.error());
  auto parsed = json::parse_value(*text);
  if (!parsed || !parsed->is_object()) return Document::object();
  return std::move(*parsed);
}

Document new_profile(const std::string& key, const std::string& game_dir, std::string_view base) {
  return Document{{"name", key},      {"gameDir", game_dir}, {"lastVersionId", base},
                  {"type", "custom"}, {"created", EPOCH},    {"lastUsed", EPOCH}};
}

// Points the document at the profile of the game folder, adding one when none matches. Gives
// the selected key.
std::string select_profile(Document& profiles, const std::string& game_dir, std::string_view base) {
  for (auto& [key, profile] : profiles.items()) {
    // Entries that are not objects are skipped, since looking up a key in them would not work.
    if (!profile.is_object()) continue;
    auto dir = profile.find("gameDir");
    // The comparison is on the exact string: the same folder spelled differently, say with a
    // trailing slash, does not match and leads to a new profile.
    if (dir == profile.end() || !dir->is_string() || dir->get_ref<const std::string&>() != game_dir)
      continue;
    profile["lastVersionId"] = base;
    return key;
  }
  // For base "1.20.1" the key is "quarnelapp-forge-1.20.1"; an entry already under that key is
  // replaced whole.
  const std::string key = std::string(FORGE_PROFILE_PREFIX) + std::string(base);
  profiles[key] = new_profile(key, game_dir, base);
  return key;
}

}  // namespace

std::expected<void, std::string> ensure_launcher_profiles_json(const fs::path& game_root,
                                                               std::string_view base_version_id) {
  const fs::path file = game_root / LAUNCHER_PROFILES_FILE;
  const std::string game_dir = game_root.string();
  // Tested before anything is loaded, because dump() throws on a string that is not valid UTF-8.
  if (!infra::utf8::is_valid(game_dir))
    return std::unexpected(std::string("Путь к gameDir не в UTF-8"));

  auto loaded = TRY(load(file));
  Document& doc = loaded;

  if (!doc.contains("profiles") || !doc["profiles"].is_object())
    doc["profiles"] = Document::object();
  doc["selectedProfile"] = select_profile(doc["profiles"], game_dir, base_version_id);
  // The defaults from here on fill gaps only; a value already present is kept, whatever its type.
  if (!doc.contains("clientToken")) doc["clientToken"] = NIL_UUID;
  if (!doc.contains("authenticationDatabase") || !doc["authenticationDatabase"].is_object())
    doc["authenticationDatabase"] = Document::object();
  if (!doc.contains("selectedUser")) doc["selectedUser"] = NIL_USER;
  if (!doc.contains("launcherVersion"))
    doc["launcherVersion"] = {{"name", "1.5.3"}, {"format", 17}};

  std::string text;
  try {
    text = doc.dump(2);
  } catch (const Document::exception& e) {
    return std::unexpected(std::string("Не удалось сериализовать launcher_profiles.json: ") +
                           e.what());
  }
  if (auto written = infra::fs_atomic::write_atomic(file, std::move(text)); !written)
    return std::unexpected("Не удалось записать launcher_profiles.json: " + written.error());
  return {};
}

}  // namespace services::game::runtime::downloads
