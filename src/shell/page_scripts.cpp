/*
 * Builds the script text that carries data from the native side into a page, with the checks
 * around it. init_script defines one frozen window object holding two event targets; event_script
 * and answer_script dispatch on those targets and do nothing in a page where the object was never
 * defined. Texts passed in enter the scripts as serialised JSON, so a quote or backslash in them
 * cannot end a literal.
 */
#include "shell/page_scripts.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "infra/digest.hpp"
#include "infra/endpoints.hpp"

namespace shell::page_scripts {
namespace {

// The outside services the page reaches itself, by the key it reads them under.
constexpr std::pair<std::string_view, const infra::endpoints::Endpoint*> PAGE_ENDPOINTS[] = {
    {"modrinthApi", &infra::endpoints::MODRINTH_API},
    {"modrinthSite", &infra::endpoints::MODRINTH_SITE},
    {"curseforgeSite", &infra::endpoints::CURSEFORGE_SITE},
    {"elySkins", &infra::endpoints::ELY_SKINS},
    {"skinRender", &infra::endpoints::SKIN_RENDER},
    {"newsFeed", &infra::endpoints::NEWS_FEED},
    {"newsMirror", &infra::endpoints::NEWS_MIRROR},
};

nlohmann::ordered_json page_endpoints() {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, endpoint] : PAGE_ENDPOINTS)
    out[std::string(key)] = infra::endpoints::url(*endpoint);
  return out;
}

}  // namespace

bool is_app_page_uri(std::string_view uri) {
  if (!uri.starts_with(APP_ORIGIN)) return false;
  const auto rest = uri.substr(APP_ORIGIN.size());
  // After the origin only a path, a query, a fragment or nothing may follow. A rest of
  // "/index.html" passes; ".example" or ":80" would make it another host or port and is refused.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string init_script(std::string_view label, std::string_view invoke_key, bool automation) {
  // As JSON strings, both values are dumped as quoted and escaped literals.
  const nlohmann::json meta_label = std::string(label);
  const nlohmann::json meta_key = std::string(invoke_key);
  return "(() => {\n"
         "  if (window.top !== window || window.__QUARNEL__) return;\n"
         "  Object.defineProperty(window, '__QUARNEL__', {\n"
         "    value: Object.freeze({ label: " +
         meta_label.dump() + ", invokeKey: " + meta_key.dump() +
         ", automation: " + (automation ? "true" : "false") + ", endpoints: Object.freeze(" +
         page_endpoints().dump(-1, ' ', true) + ")" +
         ", events: new EventTarget(), answers: new EventTarget() }),\n"
         "    writable: false, configurable: false, enumerable: false,\n"
         "  });\n"
         "})();\n";
}

bool is_valid_event_name(std::string_view name) {
  // all_of holds for an empty name, hence the separate test. The parameter is unsigned because
  // isalnum is undefined for the negative values a plain char may have.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

std::optional<std::string> event_script(std::string_view event, std::string_view payload_json) {
  if (!is_valid_event_name(event)) return std::nullopt;
  // With exceptions off, malformed text becomes a discarded value; the ordered type keeps the
  // payload's keys in the order they came.
  auto payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return std::nullopt;
  const nlohmann::json name = std::string(event);
  // ensure_ascii keeps U+2028/U+2029 and every other non-ASCII character as an escape.
  return "window.__QUARNEL__ && window.__QUARNEL__.events.dispatchEvent(new CustomEvent(" +
         name.dump() + ", { detail: " + payload.dump(-1, ' ', true) + " }));";
}

std::string answer_script(std::string_view call_id, std::string_view reply_text) {
  // The reply is not parsed here: it travels as one JSON string, whatever it contains.
  const nlohmann::json detail = {{"id", std::string(call_id)}, {"reply", std::string(reply_text)}};
  // ensure_ascii, as for events; invalid UTF-8 in a reply is replaced rather than thrown on.
  return "window.__QUARNEL__ && window.__QUARNEL__.answers.dispatchEvent(new CustomEvent("
         "\"answer\", { detail: " +
         detail.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + " }));";
}

std::string new_invoke_key() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();  // no secure randomness: do not run
  return infra::digest::hex_lower(bytes);
}

bool keys_equal(std::string_view a, std::string_view b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both texts.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace shell::page_scripts
