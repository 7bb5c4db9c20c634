#pragma once
// "modrinth.index.json" as an exported pack carries it: the game and loader the build needs and
// the files Modrinth serves.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/profile.hpp"
#include "services/export/modrinth_resolve.hpp"

namespace services::build_export {

// Pretty-printed (two spaces, keys in byte order, no trailing newline). Without a config the
// name is the build id and there are no dependencies. Fails only when the text cannot be
// printed (a name that is not UTF-8), with the JSON library's message.
std::expected<std::string, std::string> build_manifest(
    std::string_view build_id, const std::optional<models::profile::InstanceConfig>& config,
    const std::vector<ResolvedMrpackFile>& files);

}  // namespace services::build_export
