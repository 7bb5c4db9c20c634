#pragma once
// A modpack file chosen in the CurseForge browser: fetched into the temporary cache, installed as
// a new instance, given the pack's logo as its icon.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/event_sink.hpp"
#include "services/curseforge/installer/install.hpp"

namespace services::curseforge::installer {

struct ModpackDownloadRequest {
  std::uint32_t mod_id = 0;
  std::uint32_t file_id = 0;
  std::string filename;
  std::optional<std::string> icon_url;
};

// The archive streams into the temporary cache within the bound of a modpack archive and is
// removed again whether the install succeeds or fails.
std::expected<Summary, std::string> download_curseforge_modpack_and_import(
    app::EventSink& events, const ModpackDownloadRequest& request);

}  // namespace services::curseforge::installer
