/*
 * Moves a profile's secret token fields between memory and JSON objects kept as items in a
 * credential store. When saving, take_tokens empties the fields, profile_key hashes the profile
 * that remains, and write_item stores the collected object; when loading, read_item returns that
 * object and fill_tokens puts its strings back. The key has to be made after the tokens are taken
 * out, or it would change with each new token. One table of fields drives taking, filling and the
 * presence test, so the three always agree.
 */
#include "services/game/accounts/token_vault.hpp"

#include <array>
#include <utility>

#include "app/paths.hpp"
#include "infra/sha256.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"

namespace services::game::accounts {
namespace {

using models::launcher_account::Profile;
using TokenField = std::optional<std::string> Profile::*;

constexpr const char* VAULT_FOLDER = "credentials";

// The store with a damaged file's reads answered as no item.
class DamageTolerant final : public platform::credentials::Store {
 public:
  // Owns the wrapped store. The folder must be the one that store was opened on, because read
  // looks there for damage.
  DamageTolerant(std::filesystem::path folder, std::unique_ptr<Store> to)
      : folder_(std::move(folder)), to_(std::move(to)) {}
  std::string_view backend() const override { return to_->backend(); }
  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    auto secret = to_->read(item);
    // Damage is checked only after a failed read, and it is the folder that decides, not the error
    // text. A failure with no damaged file present still reaches the caller.
    if (!secret && platform::credentials::damaged_file(folder_)) return std::nullopt;
    return secret;
  }
  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    return to_->write(item, secret);
  }
  std::expected<void, std::string> remove(std::string_view item) override {
    return to_->remove(item);
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Store> to_;
};

// An id that the profile names.
bool names_id(const std::optional<std::string>& id) {
  return id && !infra::text::trim(*id).empty();
}

// The strings are the keys inside stored items, so renaming one makes tokens saved under the old
// name unreadable. A token field missing from this table would stay in the profile after
// take_tokens.
constexpr std::array<std::pair<std::string_view, TokenField>, 7> TOKEN_FIELDS{{
    {"ely_access_token", &Profile::ely_access_token},
    {"ely_client_token", &Profile::ely_client_token},
    {"ely_refresh_token", &Profile::ely_refresh_token},
    {"ms_access_token", &Profile::ms_access_token},
    {"ms_refresh_token", &Profile::ms_refresh_token},
    {"ms_id_token", &Profile::ms_id_token},
    {"mc_access_token", &Profile::mc_access_token},
}};

}  // namespace

std::expected<std::unique_ptr<platform::credentials::Store>, std::string> open_vault(
    const std::filesystem::path& data_dir) {
  auto store = TRY(platform::credentials::open_store(data_dir / VAULT_FOLDER));
  return std::make_unique<DamageTolerant>(data_dir / VAULT_FOLDER, std::move(store));
}

std::optional<std::string> missing_tokens_failure(const Profile& p) {
  // A single present token is enough to stay silent, and so is a profile whose ids are both absent
  // or blank.
  if ((!names_id(p.mc_uuid) && !names_id(p.ely_uuid)) || has_tokens(p)) return std::nullopt;
  const auto data = app::paths::launcher_data_dir();
  if (!data) return std::nullopt;
  const auto damage = platform::credentials::damaged_file(*data / VAULT_FOLDER);
  if (!damage) return std::nullopt;
  return "Токены аккаунта недоступны: " + *damage +
         ". Исправьте этот файл или удалите его и войдите в аккаунт снова; офлайн-аккаунтам он "
         "не нужен.";
}

std::expected<void, std::string> remove_left_behind_tokens(
    const std::filesystem::path& data_dir, std::span<const std::string_view> items) {
  return platform::credentials::remove_left_behind(data_dir / VAULT_FOLDER, items);
}

nlohmann::json take_tokens(Profile& profile) {
  nlohmann::json tokens = nlohmann::json::object();
  for (const auto& [key, member] : TOKEN_FIELDS) {
    // Moving the string out leaves the optional engaged, so the reset after it is what makes the
    // field absent; without it has_tokens would still answer true.
    if (profile.*member) tokens[std::string(key)] = std::move(*(profile.*member));
    (profile.*member).reset();
  }
  return tokens;
}

void fill_tokens(Profile& profile, const nlohmann::json& tokens) {
  if (!tokens.is_object()) return;
  for (const auto& [key, member] : TOKEN_FIELDS) {
    auto found = tokens.find(key);
    // A value already in the profile wins, and a stored value that is not a string is skipped,
    // since get would throw on it.
    if (!(profile.*member) && found != tokens.end() && found->is_string())
      profile.*member = found->get<std::string>();
  }
}

bool has_tokens(const Profile& profile) {
  for (const auto& field : TOKEN_FIELDS)
    if (profile.*(field.second)) return true;
  return false;
}

std::string profile_key(std::string_view prefix, const Profile& safe) {
  return std::string(prefix) + infra::sha256::hex_of(json::write_compact(safe));
}

std::expected<nlohmann::json, std::string> read_item(platform::credentials::Store& vault,
                                                     std::string_view item) {
  auto secret = TRY(vault.read(item));
  if (!secret) return nlohmann::json::object();
  // With exceptions off, malformed text parses to a discarded value, which is no object. The one
  // check below thus rejects both broken JSON and valid JSON of another kind, such as [].
  auto parsed = nlohmann::json::parse(*secret, nullptr, false);
  if (!parsed.is_object())
    return std::unexpected("credential item " + std::string(item) + " is not a JSON object");
  return parsed;
}

std::expected<void, std::string> write_item(platform::credentials::Store& vault,
                                            std::string_view item, const nlohmann::json& filed) {
  if (filed.empty()) return vault.remove(item);
  return vault.write(item, filed.dump());
}

}  // namespace services::game::accounts
