/*
 * Builds Modrinth request addresses and sends requests under one user agent, turning each failure
 * into a message that begins with the caller's label. A versions address carries its game version
 * and loader as encoded one-element arrays, and the loader part is left out when it would not
 * narrow the search.
 */
#include "services/modrinth/client.hpp"

#include <nlohmann/json.hpp>

#include "env/overlay.hpp"
#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/text.hpp"

namespace services::modrinth::client {
namespace {

// The API takes these filters as JSON arrays, so 1.20.1 becomes ["1.20.1"] before the encoding.
// Letting the JSON library write it also escapes quotes inside the value.
std::string encoded_one_string_array(std::string_view value) {
  return infra::api_base::percent_encode(nlohmann::json::array({std::string(value)}).dump());
}

}  // namespace

std::string modrinth_api_base() {
  return infra::endpoints::url(infra::endpoints::MODRINTH_API) + "/v2";
}

std::string modrinth_user_agent() {
  std::string contact(DEFAULT_CONTACT);
  // The variable is read on each call, and a blank value leaves the default contact in place.
  if (const auto set = env::get("QUARNEL_MODRINTH_CONTACT")) {
    const std::string_view trimmed = infra::text::trim(*set);
    if (!trimmed.empty()) contact = trimmed;
  }
  return "Quarnel/2.0.0 (" + contact + ")";
}

std::expected<std::string, std::string> modrinth_send(const infra::http::Client& client,
                                                      infra::http::Request request,
                                                      std::string_view label) {
  request.headers.emplace_back("user-agent", modrinth_user_agent());
  auto response = client.send(request, infra::body_bounds::Whole::document, "Ответ Modrinth");
  if (!response) {
    // A sink failure is not a network fault, so its message goes without the network prefix.
    const auto& failure = response.error();
    return std::unexpected(std::string(label) +
                           (failure.kind == infra::http::FailureKind::sink ? ": " : ": сеть: ") +
                           failure.message);
  }
  // An answer with an error status still counts as a response, so it needs its own test here.
  if (!response->success())
    return std::unexpected(std::string(label) + ": Modrinth HTTP " +
                           infra::http::status_text(response->status));
  return std::move(response->body);
}

std::string project_versions_url(std::string_view project_id, std::string_view game_version,
                                 std::string_view loader) {
  std::string url = modrinth_api_base() + "/project/" + std::string(project_id) +
                    "/version?game_versions=" + encoded_one_string_array(game_version);
  if (should_filter_by_loader(loader)) url += "&loaders=" + encoded_one_string_array(loader);
  return url;
}

bool should_filter_by_loader(std::string_view loader) {
  const std::string name = infra::text::ascii_lower(infra::text::trim(loader));
  return !(name.empty() || name == "vanilla" || name == "any");
}

}  // namespace services::modrinth::client
