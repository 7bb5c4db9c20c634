#pragma once
// The user's own backdrop: a private copy "background.<ext>" in the launcher data folder, named
// by the setting `background_image_url`, and handed to the page as a data URI.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace services::background {

// Copies the chosen picture into the data folder and records it; with none, forgets the stored
// picture (deleting it only when it is the launcher's own copy). Answers the stored path or none.
std::expected<std::optional<std::string>, std::string> set_background_image(
    const std::optional<std::filesystem::path>& source);

// The stored picture as a data URI; none when unset, missing or a GIF.
std::expected<std::optional<std::string>, std::string> get_background_data_uri();

}  // namespace services::background
