/*
 * Writes short text reports about a launch to several folders and keeps session secrets out of the
 * full one. Each report is built as one string and handed to write_everywhere, which tries every
 * place from launch_dump_places and logs failures instead of stopping. The full report is masked
 * in two ways: by position, for values behind session flags, and then by value, over the finished
 * text. Both reports use the same file name, so a later one replaces an earlier one in the same
 * folder.
 */
#include "services/game/arguments/dump.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/paths.hpp"
#include "infra/debug_form.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::arguments {

namespace fs = std::filesystem;

std::string_view yes_no(bool value) { return value ? "true" : "false"; }
using infra::debug_form::debug_optional;

namespace {

constexpr std::string_view MASK = "<redacted>";

bool is_session_flag(std::string_view arg) {
  return arg == "--session" || arg == "--sessionId" || arg == "--accessToken" ||
         arg == "--userProperties";
}

// Filters out values that mean no token. Masking them would ruin the dump: with "0" as the token,
// every zero in versions and ports would be replaced.
bool is_real_token(std::string_view token) {
  return !token.empty() && token != "0" && token != "offline";
}

std::string auth_lines(std::string_view auth_mode, std::string_view user_type, bool has_token,
                       bool authlib) {
  std::string out;
  out.append("auth_mode=").append(auth_mode).append("\n");
  out.append("user_type=").append(user_type).append("\n");
  out.append("has_access_token=").append(yes_no(has_token)).append("\n");
  out.append("authlib_injector=").append(yes_no(authlib)).append("\n");
  return out;
}

// Truncates or creates the file; its folder must exist already.
std::optional<std::string> write_one(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return std::strerror(errno);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so an error such as a full disk may show only now. The stream is
  // therefore tested after the close, not just after the write.
  file.close();
  if (!file) return std::string("write failed");
  return std::nullopt;
}

// A null announce keeps successful writes quiet, while failures are logged either way. The result
// lists all places tried, including those that failed.
std::vector<fs::path> write_everywhere(const fs::path& game_dir, const std::string& text,
                                       const DiagnosticSink* announce,
                                       const DiagnosticSink& diagnostic) {
  const std::vector<fs::path> places = launch_dump_places(game_dir);
  for (const fs::path& place : places) {
    if (auto error = write_one(place, text))
      diagnostic("[Launch] failed to write " + place.string() + ": " + *error + "\n");
    else if (announce)
      (*announce)("[Launch] wrote argv dump → " + place.string() + "\n");
  }
  return places;
}

}  // namespace

std::vector<fs::path> launch_dump_places(const fs::path& game_dir) {
  // The game folder is listed unconditionally, so the result is never empty and callers may take
  // its last element.
  std::vector<fs::path> places{game_dir / LAUNCH_DUMP_FILE_NAME};
  if (auto data = app::paths::launcher_data_dir()) places.push_back(*data / LAUNCH_DUMP_FILE_NAME);
  if (auto root = services::game::settings::game_root_dir()) {
    fs::path place = *root / LAUNCH_DUMP_FILE_NAME;
    // Paths are compared by their spelling, without asking the file system. Two spellings of one
    // folder both stay in the list, and the file is then simply written twice.
    if (std::ranges::find(places, place) == places.end()) places.push_back(std::move(place));
  }
  return places;
}

std::string mask_access_token(std::string text, std::string_view access_token) {
  if (!is_real_token(access_token)) return text;
  // The search resumes behind the inserted mask, so a token that happens to be part of the mask
  // text cannot loop forever. With token "abc", "xabcabc" is replaced at 1, searched again from
  // 11, and ends as "x<redacted><redacted>".
  for (std::size_t at = text.find(access_token); at != std::string::npos;
       at = text.find(access_token, at + MASK.size()))
    text.replace(at, access_token.size(), MASK);
  return text;
}

std::string format_game_args_for_dump(const std::vector<std::string>& args,
                                      std::string_view access_token) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A session flag at the very end has no value and is printed like any other argument. A
    // follower that starts with "-" is taken for another flag and gets its own turn in the loop.
    if (is_session_flag(arg) && i + 1 < args.size()) {
      const std::string& next = args[i + 1];
      if (!next.starts_with('-')) {
        lines.push_back("  " + arg);
        // Tells whether a real token was there without showing it: "--accessToken" followed by "0"
        // prints has_value=false. The increment below then skips the value, which would otherwise
        // be printed as an argument of its own.
        lines.push_back("  <redacted has_value=" + std::string(yes_no(is_real_token(next))) + ">");
        ++i;
        continue;
      }
    }
    // The whole argument is replaced, not just the part equal to access_token, so anything else
    // behind the prefix stays out as well.
    if (arg.starts_with("token:"))
      lines.emplace_back("  <redacted session-token>");
    else
      lines.push_back("  " + mask_access_token(arg, access_token));
  }
  std::string out;
  // Line breaks go only between entries, so an empty list gives an empty string and the caller
  // adds the final break.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

// Receives no token and so masks nothing; callers must keep secrets out of the note and the
// address. Success is silent and failures go to stderr.
void write_launch_auth_dump(const fs::path& game_dir, std::string_view version_id,
                            const std::optional<std::string>& raw_server_address,
                            std::string_view auth_mode, std::string_view user_type,
                            bool has_access_token, bool authlib_injector_used,
                            std::string_view note) {
  std::string text;
  text.append("version_id=").append(version_id).append("\n");
  text.append("server_address=").append(debug_optional(raw_server_address)).append("\n");
  text += auth_lines(auth_mode, user_type, has_access_token, authlib_injector_used);
  text.append("note=").append(note).append("\n");
  write_everywhere(game_dir, text, nullptr, runtime::jvm::write_to_stderr);
}

std::string full_launch_dump_text(const FullLaunchDump& d) {
  std::string text;
  text.append("version_id=").append(d.version_id).append("\n");
  text.append("server_address=").append(debug_optional(d.raw_server_address)).append("\n");
  text.append("join_address=").append(debug_optional(d.join_address)).append("\n");
  text.append("game_dir=").append(d.game_dir).append("\n");
  text += auth_lines(d.auth_mode, d.user_type, d.has_access_token, d.authlib_injector);
  text.append("features.has_quick_plays_support=")
      .append(yes_no(d.features.has_quick_plays_support))
      .append("\n");
  text.append("features.is_quick_play_multiplayer=")
      .append(yes_no(d.features.is_quick_play_multiplayer))
      .append("\n");
  text.append("features.is_quick_play_singleplayer=")
      .append(yes_no(d.features.is_quick_play_singleplayer))
      .append("\n");
  text.append("\ngame_args:\n");
  text += format_game_args_for_dump(d.game_args, d.access_token);
  text.push_back('\n');
  // The header lines are masked too: the token must not surface through any value.
  return mask_access_token(std::move(text), d.access_token);
}

std::vector<fs::path> write_full_launch_dump(const fs::path& game_dir, const FullLaunchDump& dump,
                                             const DiagnosticSink& diagnostic) {
  return write_everywhere(game_dir, full_launch_dump_text(dump), &diagnostic, diagnostic);
}

}  // namespace services::game::arguments
