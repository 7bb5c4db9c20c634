#pragma once
// An instance's icon: the image its config names, else icon.png at the top of its folder, else
// the first icon.png below it; handed to the page as a data URI.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "infra/body_bounds.hpp"

namespace services::game::profiles {

// None when the instance has no folder or no usable icon.
std::expected<std::optional<std::string>, std::string> get_profile_icon_data_uri(
    std::string_view id);

// Copies the source to the instance's icon.png and stores that path; none when the path is not
// UTF-8. Picking the instance's own icon.png leaves it as it is.
std::expected<std::optional<std::string>, std::string> set_profile_icon_from_file(
    std::string_view id, std::string_view source_path);

// The largest picture the create view previews before the instance exists.
inline constexpr std::uintmax_t PICKED_ICON_MAX_BYTES = infra::body_bounds::MAX_ICON_FILE_BYTES;

// A picture the user picked for a new instance, read once as a data URI for its preview: a PNG,
// JPEG or WebP file by its first bytes, of at most PICKED_ICON_MAX_BYTES. Anything else fails,
// so the page cannot read other files through it.
std::expected<std::string, std::string> picked_icon_data_uri(std::string_view path);

// Stores `icon_path` (none clears it) in the instance's config.
std::expected<void, std::string> set_profile_icon_path(std::string_view id,
                                                       std::optional<std::string> icon_path);

}  // namespace services::game::profiles
