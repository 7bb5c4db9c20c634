#pragma once
// A title and an icon taken out of a content file itself (a jar or ZIP), for files that no
// service knows: the pack icon of resource and shader packs; the mod's name from fabric.mod.json,
// META-INF/mods.toml or META-INF/neoforge.mods.toml, with or without an icon; the icon that
// fabric.mod.json names, then the common icon files. Entries are read bounded, so a crafted archive yields nothing rather
// than exhausting memory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::modrinth::content_metadata {

struct ExtractedMetadata {
  std::optional<std::string> title;
  std::optional<std::string> icon_data_uri;
};

// Never fails: anything unreadable only leaves a value absent.
ExtractedMetadata extract_metadata_from_file(const std::filesystem::path& file,
                                             std::string_view category);

// "data:{type};base64,{bytes}", the type chosen by the name's extension; none for no bytes.
std::optional<std::string> bytes_to_data_uri(std::string_view bytes, std::string_view name);

}  // namespace services::modrinth::content_metadata
