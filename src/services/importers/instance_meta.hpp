#pragma once
// Reading another launcher's metadata files inside one instance folder: name, loader, game
// version and loader version. Tolerant throughout: what cannot be read stays absent.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "services/importers/types.hpp"

namespace services::importers {

// The reader chosen by the kind; auto and unknown try the JSON formats, then the MultiMC one.
// Every kind falls back to the "name" of "instance.cfg". Each value is cleaned as
// `cleaned_meta` says; the readers below give the values as their files do.
InstanceLoaderMeta read_instance_loader_meta(ExternalLauncherType kind,
                                             const std::filesystem::path& instance_folder);

// The "name" key of "instance.cfg".
std::optional<std::string> multimc_instance_name(const std::filesystem::path& instance_folder);
// Loader, game version and loader version from "mmc-pack.json"; the name stays absent.
InstanceLoaderMeta multimc_component_loader_and_version(
    const std::filesystem::path& instance_folder);

// "instance.json" (else "instance.json.bak"), "minecraftinstance.json" and "config.json".
InstanceLoaderMeta parse_atlauncher_meta(const std::filesystem::path& instance_folder);
InstanceLoaderMeta parse_curseforge_meta(const std::filesystem::path& instance_folder);
InstanceLoaderMeta parse_gdlauncher_meta(const std::filesystem::path& instance_folder);

// A free-form loader label ("Forge", " NeoForge ", "neo", "none") to a loader id, or none.
std::optional<std::string> normalize_loader_name(std::string_view label);

}  // namespace services::importers
