/*
 * Turns argument templates into the texts of one launch. Modern and legacy arguments meet in
 * replace_launch_placeholders, which looks up each braced key through value_of; the legacy path
 * cuts its line into tokens before that. The values record is only read during expansion, so
 * apply_ms_session has to change it beforehand for the session's identity to appear.
 */
#include "services/game/arguments/placeholders.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace services::game::arguments {

namespace {

using Values = LaunchPlaceholderValues;

// The value a key stands for; none for a key this launcher does not know.
std::optional<std::string_view> value_of(std::string_view key, const Values& v) {
  // The views returned below point into v or at literals; nothing is copied until the caller
  // appends them. Keys are compared with their "${" and "}" included.
  const bool joining = v.join_address.has_value();
  if (key == "${game_directory}" || key == "${gameDir}") return v.game_dir;
  if (key == "${natives}" || key == "${natives_directory}") return v.natives_dir;
  if (key == "${classpath}") return v.classpath;
  if (key == "${library_directory}") return v.library_dir;
  if (key == "${classpath_separator}") return v.classpath_separator;
  if (key == "${assetsDir}" || key == "${assets_root}") return v.assets_dir;
  if (key == "${game_assets}") return v.game_assets.empty() ? v.assets_dir : v.game_assets;
  // The game parses it as JSON: an offline or modern account has no legacy properties.
  if (key == "${user_properties}") return std::string_view("{}");
  // An absent index name is empty text, not "unknown", so the key vanishes from the argument
  // instead of staying in it.
  if (key == "${assets_index_name}")
    return v.assets_index_name ? std::string_view(*v.assets_index_name) : std::string_view();
  if (key == "${version_name}" || key == "${version}") return v.version_name;
  if (key == "${auth_player_name}" || key == "${username}" || key == "${userName}")
    return v.player_name;
  if (key == "${auth_uuid}") return v.auth_uuid;
  if (key == "${auth_access_token}" || key == "${accessToken}") return v.access_token;
  if (key == "${uuid}") return v.uuid;
  if (key == "${userType}" || key == "${user_type}") return v.user_type;
  if (key == "${auth_session}" || key == "${session}" || key == "${sessionId}") return v.session;
  if (key == "${clientid}") return v.microsoft_session ? v.microsoft_client_id : v.ely_client_id;
  if (key == "${auth_xuid}") return std::string_view();
  if (key == "${version_type}") return std::string_view("release");
  if (key == "${is_demo_user}") return std::string_view("false");
  if (key == "${launcher_name}") return std::string_view("Quarnel");
  if (key == "${launcher_version}") return std::string_view("2.0.0");
  if (key == "${quickPlayPath}") return joining ? std::string_view(v.quick_play_path) : "";
  if (key == "${quickPlayMultiplayer}") return joining ? std::string_view(*v.join_address) : "";
  if (key == "${quickPlaySingleplayer}" || key == "${quickPlayRealms}") return std::string_view();
  // Differs from an empty value: the caller leaves an unknown key in the text as written.
  return std::nullopt;
}

}  // namespace

std::string quick_play_log_path(const std::filesystem::path& game_dir) {
  std::string text = (game_dir / "quickPlay" / "qrnl-log.json").string();
  // On Windows the path's text has "\" separators; one form is used on every platform.
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string replace_launch_placeholders(std::string_view text, const Values& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "${") == 0) {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos) {
        // An unknown key or a missing "}" falls through to copy just the "$" and go on one byte
        // later, so a key further inside is still found. With version_name "1.20", "${x${version}"
        // first yields the unknown key "${x${version}", then ends as "${x1.20".
        if (auto value = value_of(text.substr(i, close - i + 1), values)) {
          out.append(*value);
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::vector<std::string> expand_legacy_arguments(std::string_view minecraft_arguments,
                                                 const Values& values) {
  std::vector<std::string> out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(minecraft_arguments.data());
  const auto length = static_cast<std::int32_t>(minecraft_arguments.size());
  // -1 means that no token is open; otherwise this is the byte offset where the open one starts.
  std::int32_t token_begin = -1;
  std::int32_t i = 0;
  // Does nothing between tokens, so leading or repeated white space makes no empty arguments.
  // Cutting before filling is what keeps a value with spaces whole: "--username ${username}" for
  // the player "A B" gives "--username" and "A B".
  const auto flush = [&](std::int32_t end) {
    if (token_begin < 0) return;
    const auto begin = static_cast<std::size_t>(token_begin);
    out.push_back(replace_launch_placeholders(
        minecraft_arguments.substr(begin, static_cast<std::size_t>(end) - begin), values));
    token_begin = -1;
  };
  while (i < length) {
    // U8_NEXT moves i past the character, so its start is saved first; a token must end before the
    // white space, not after it.
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT sets c negative for malformed UTF-8; such bytes count as token text and are kept.
    if (c >= 0 && u_isUWhiteSpace(c))
      flush(at);
    else if (token_begin < 0)
      token_begin = at;
  }
  // The last token has no white space after it to close it.
  flush(length);
  return out;
}

void apply_ms_session(Values& values, std::string_view mc_username, std::string_view mc_uuid,
                      std::string_view mc_access_token) {
  values.player_name = mc_username;
  // Only the bare 32-character form is cut, into groups of 8, 4, 4, 4 and 12; other text is passed
  // on unchanged.
  if (mc_uuid.find('-') == std::string_view::npos && mc_uuid.size() == 32) {
    std::string dashed;
    dashed.append(mc_uuid.substr(0, 8)).append("-").append(mc_uuid.substr(8, 4)).append("-");
    dashed.append(mc_uuid.substr(12, 4)).append("-").append(mc_uuid.substr(16, 4)).append("-");
    dashed.append(mc_uuid.substr(20, 12));
    values.auth_uuid = std::move(dashed);
  } else {
    values.auth_uuid = mc_uuid;
  }
  values.access_token = mc_access_token;
  values.user_type = "msa";
  // Makes value_of answer "${clientid}" with the Microsoft id instead of the Ely one.
  values.microsoft_session = true;
  values.uuid.clear();
  for (char c : mc_uuid)
    if (c != '-') values.uuid.push_back(c);
  // Built last, because it joins the token and the undashed UUID set just above.
  values.session = "token:" + values.access_token + ":" + values.uuid;
}

}  // namespace services::game::arguments
