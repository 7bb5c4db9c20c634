#pragma once
// Saving one CurseForge file into a content folder of an instance or of the game root.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::curseforge {

// The link the proxy's "/download-url" gives, trimmed; "CurseForge не вернул ссылку на
// скачивание." when it is blank.
std::expected<std::string, std::string> curseforge_resolve_download_url(std::uint32_t mod_id,
                                                                        std::uint32_t file_id);

// "mod(s)" → mods, "resourcepack(s)" → resourcepacks, "shader", "shaderpack(s)" → shaderpacks,
// "modpack(s)" → modpacks; exact and case-sensitive.
std::expected<std::string, std::string> curseforge_content_subdir(std::string_view category);

struct FileDownloadRequest {
  std::uint32_t mod_id = 0;
  std::uint32_t file_id = 0;
  std::string category;
  std::string filename;
  std::optional<std::string> profile_id;  // none: the game root
};

// Streams the file to <base>/<category folder>/<last component of filename> through a temporary
// file, replacing a file of that name; refused past the bound of a content file (of a modpack
// archive in the modpacks folder). The instance is held as its writer meanwhile
// (game::profiles::hold_for_content).
std::expected<void, std::string> download_curseforge_file(app::EventSink& events,
                                                          const FileDownloadRequest& request);

}  // namespace services::curseforge
