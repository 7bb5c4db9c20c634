#pragma once
// Applying the update offers the user accepted: the new file is saved first (keeping the item's
// on/off state), then the replaced file and the other-state variant of the new name go.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_sink.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::updates {

// "mods", "resourcepacks", "shaderpacks" (exact), else "Неизвестная категория: …".
std::expected<std::string, std::string> modrinth_category_from_profile_category(
    std::string_view folder);
// The project type of those folders: "mod", "resourcepack", "shader".
std::expected<std::string, std::string> modrinth_download_category(std::string_view folder);

// The number of updates applied; an empty list is 0 without looking at anything. The instance is
// held as their writer meanwhile (game::profiles::hold_for_content). An update whose file is in
// place is applied even when its pack's choice in the game's option files cannot be carried over:
// that is said in a console line beside it, and the rest of the list goes on.
std::expected<std::uint32_t, std::string> apply_profile_content_updates(
    app::EventSink& events, const std::string& profile_id, std::string_view category,
    const std::vector<types::ApplyProfileContentUpdate>& updates);

}  // namespace services::modrinth::updates
