#pragma once
// Requests to the Modrinth API: its base address, the user agent every API request carries, the
// one request rule with its three messages, and the address of a project's versions query.
#include <expected>
#include <string>
#include <string_view>

#include "infra/http.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"

namespace services::modrinth::client {

// The contact address in the user agent, for the API operator; QUARNEL_MODRINTH_CONTACT
// replaces it.
inline constexpr std::string_view DEFAULT_CONTACT = "support@quarnel.app";

// The configured Modrinth host followed by "/v2", without a trailing "/".
std::string modrinth_api_base();
// "Quarnel/2.0.0 (<contact>)".
std::string modrinth_user_agent();

// Sends the request with the Modrinth user agent and gives the body of a 2xx answer:
// "{label}: сеть: {error}" when no answer came, "{label}: Modrinth HTTP {status}" otherwise.
std::expected<std::string, std::string> modrinth_send(const infra::http::Client& client,
                                                      infra::http::Request request,
                                                      std::string_view label);

// "{label}: ошибка разбора JSON: {error}" when the body does not fit the record.
template <class T>
std::expected<T, std::string> modrinth_parse(std::string_view body, std::string_view label) {
  auto parsed = json::read<T>(body);
  if (!parsed)
    return std::unexpected(std::string(label) + ": ошибка разбора JSON: " + parsed.error());
  return parsed;
}

// One GET of `address`, read into T.
template <class T>
std::expected<T, std::string> modrinth_get_json(const infra::http::Client& client,
                                                std::string address, std::string_view label) {
  auto body = TRY(modrinth_send(client, {.url = std::move(address)}, label));
  return modrinth_parse<T>(body, label);
}

// base + "/project/{id}/version?game_versions=[...]" and, when the loader filters,
// "&loaders=[...]", each array written as compact JSON and percent-encoded.
std::string project_versions_url(std::string_view project_id, std::string_view game_version,
                                 std::string_view loader);

// False for a blank loader, "vanilla" and "any" (trimmed, any ASCII case).
bool should_filter_by_loader(std::string_view loader);

}  // namespace services::modrinth::client
