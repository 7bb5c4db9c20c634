/*
 * Answers texture requests with a data URL and turns each failed fetch into an absent value plus a
 * line on standard error, so callers have no error to handle. All but the skin request by username
 * go through one routine that trims the argument, runs the fetch handed to it and encodes the
 * bytes. The request by username needs a lookup before its fetch, so it spells the same steps out
 * itself.
 */
#include "services/skins/texture_answers.hpp"

#include <functional>
#include <iostream>

#include "infra/data_uri.hpp"
#include "infra/fill.hpp"
#include "infra/text.hpp"
#include "services/skins/textures.hpp"

namespace services::skins {

// Messages with "{}" placeholders filled in order.
using infra::fill;
namespace {

using Fetch = std::function<std::expected<std::string, std::string>(const std::string&)>;

// `line` has two placeholders: the trimmed argument and the message.
DataUrl texture_answer(std::string_view argument, std::string_view line, const Fetch& fetch) {
  // Both the fetch and the log line get this trimmed copy, so the line names exactly what was
  // asked for.
  const std::string trimmed(infra::text::trim(argument));
  if (trimmed.empty()) return std::nullopt;
  auto bytes = fetch(trimmed);
  if (!bytes) {
    std::cerr << fill(line, trimmed, bytes.error()) << '\n';
    return std::nullopt;
  }
  return png_data_url(*bytes);
}

}  // namespace

// The media type is fixed and the bytes are not inspected, so a caller that needs a real PNG has
// to check before this.
std::string png_data_url(std::string_view bytes) {
  return infra::data_uri::encode("image/png", bytes);
}

DataUrl get_ely_skin(std::string_view username) {
  return texture_answer(username, "[skin] failed to fetch Ely skin for '{}': {}",
                        [](const std::string& name) { return fetch_ely_texture("skins", name); });
}

// The texture kind asked for is "cloaks", not "capes"; the text goes to the fetch as it is, so
// renaming it to match the function would change the request.
DataUrl get_ely_cape(std::string_view username) {
  return texture_answer(username, "[cape] failed to fetch Ely cape for '{}': {}",
                        [](const std::string& name) { return fetch_ely_texture("cloaks", name); });
}

// The lambda holds wait by reference; texture_answer calls it before returning, so the default or
// the caller's object is still alive.
DataUrl get_mc_skin(std::string_view uuid, const Wait& wait) {
  return texture_answer(uuid, "[skin] failed to fetch Mojang skin for '{}': {}",
                        [&](const std::string& id) { return fetch_mc_skin_png(id, wait); });
}

DataUrl get_mc_skin_by_username(std::string_view username, const Wait& wait) {
  const std::string trimmed(infra::text::trim(username));
  if (trimmed.empty()) return std::nullopt;
  // Lookup and fetch fail with different messages, so the log shows whether the name or its skin
  // was the trouble; the second also prints the uuid that the name led to.
  auto uuid = resolve_mc_uuid_by_username(trimmed, wait);
  if (!uuid) {
    std::cerr << fill("[skin] failed to resolve Mojang username '{}': {}\n", trimmed, uuid.error());
    return std::nullopt;
  }
  auto bytes = fetch_mc_skin_png(*uuid, wait);
  if (!bytes) {
    std::cerr << fill("[skin] failed to fetch Mojang skin for username '{}' ({}): {}\n", trimmed,
                      *uuid, bytes.error());
    return std::nullopt;
  }
  return png_data_url(*bytes);
}

DataUrl get_mc_cape(std::string_view uuid, const Wait& wait) {
  return texture_answer(uuid, "[cape] failed to fetch Mojang cape for '{}': {}",
                        [&](const std::string& id) { return fetch_mc_cape_png(id, wait); });
}

DataUrl get_mc_texture_data_url(std::string_view url, const Wait& wait) {
  return texture_answer(
      url, "[texture] failed to fetch Mojang texture '{}': {}",
      [&](const std::string& u) { return download_texture_png(u, "texture", wait); });
}

DataUrl get_optifine_cape(std::string_view username) {
  return texture_answer(username, "[cape] failed to fetch OptiFine cape for '{}': {}",
                        [](const std::string& name) { return fetch_optifine_cape(name); });
}

}  // namespace services::skins
