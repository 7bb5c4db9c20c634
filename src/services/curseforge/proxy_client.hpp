#pragma once
// The one request routine of every CurseForge read: a GET to the launcher's API proxy, decoded
// strictly into the caller's record. The launcher sends no key or credentials of its own.
#include <expected>
#include <string>
#include <string_view>

#include "infra/try.hpp"
#include "json/record.hpp"

namespace services::curseforge {

inline constexpr std::string_view DECODE_FAILURE = "error decoding response body";

// "{platform_api_base}/integrations/curseforge/v1", read afresh on every call.
std::string proxy_base();

// The body of a 2xx answer to `path_and_query` (appended to the proxy base as given), or
// "Ошибка запроса CurseForge API: …", "CurseForge API вернул ошибку …",
// "Ошибка разбора ответа CurseForge API: …".
std::expected<std::string, std::string> cf_get_body(std::string_view path_and_query);

std::string cf_decode_failure();

template <class T>
std::expected<T, std::string> cf_get_json(std::string_view path_and_query) {
  auto body = TRY(cf_get_body(path_and_query));
  // The reader's own detail (line, column, missing key) is not shown to the user.
  auto record = json::read<T>(body);
  if (!record) return std::unexpected(cf_decode_failure());
  return record;
}

}  // namespace services::curseforge
