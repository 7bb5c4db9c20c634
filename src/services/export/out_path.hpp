#pragma once
// Where an exported archive goes when the user names no file: "{name}-{build id}.{extension}"
// in the Downloads folder, else on the Desktop.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/profile.hpp"
#include "services/export/plan.hpp"

namespace services::build_export {

// The instance's name (the build id without a config) with \ / : * ? " < > | as "_".
std::string default_archive_name(ArchiveFormat format, std::string_view build_id,
                                 const std::optional<models::profile::InstanceConfig>& config);

// `out_path` unchanged when given; "No download/desktop dir" when neither folder is known.
std::expected<std::filesystem::path, std::string> get_out_path(
    ArchiveFormat format, const std::optional<std::string>& out_path, std::string_view build_id,
    const std::optional<models::profile::InstanceConfig>& config);

}  // namespace services::build_export
