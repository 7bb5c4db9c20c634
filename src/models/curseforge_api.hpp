#pragma once
// The CurseForge API's records that both the CurseForge browser and the content checks read:
// the proxy's envelope and a project's logo.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace models::curseforge {

// The proxy's envelope around every answer but the search and the file list.
template <class T>
struct CfApiResponse {
  T data{};

  static constexpr std::string_view json_name = "CfApiResponse";
  static constexpr auto json_fields() {
    return std::tuple{json::field("data", &CfApiResponse::data)};
  }
};

struct CfLogo {
  std::optional<std::string> thumbnail_url;
  std::optional<std::string> url;

  static constexpr std::string_view json_name = "CfLogo";
  static constexpr auto json_fields() {
    return std::tuple{json::field("thumbnailUrl", &CfLogo::thumbnail_url),
                      json::field("url", &CfLogo::url)};
  }
};

// The picture a list shows: the logo's thumbnail, else the logo itself.
inline std::optional<std::string> thumbnail_of(const std::optional<CfLogo>& logo) {
  if (!logo) return std::nullopt;
  return logo->thumbnail_url ? logo->thumbnail_url : logo->url;
}

}  // namespace models::curseforge
