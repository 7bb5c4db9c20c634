#pragma once
// The page's texture requests: a PNG data URL, or none when the fetch failed (the reason goes
// to standard error as one line). A blank argument answers none at once.
#include <optional>
#include <string>
#include <string_view>

#include "services/skins/retry_fetch.hpp"

namespace services::skins {

using DataUrl = std::optional<std::string>;

// "data:image/png;base64,..." whatever the bytes are.
std::string png_data_url(std::string_view bytes);

DataUrl get_ely_skin(std::string_view username);
DataUrl get_ely_cape(std::string_view username);
DataUrl get_mc_skin(std::string_view uuid, const Wait& wait = sleep_wait());
DataUrl get_mc_skin_by_username(std::string_view username, const Wait& wait = sleep_wait());
DataUrl get_mc_cape(std::string_view uuid, const Wait& wait = sleep_wait());
DataUrl get_mc_texture_data_url(std::string_view url, const Wait& wait = sleep_wait());
DataUrl get_optifine_cape(std::string_view username);

}  // namespace services::skins
