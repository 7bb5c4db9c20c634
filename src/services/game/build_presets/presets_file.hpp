#pragma once
// build_presets.json and the preset icons beside it (build_preset_icons/{id}.png).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "infra/unique_fd.hpp"
#include "models/build_preset.hpp"

namespace services::game::build_presets {

// The turn of one change of the file (its load, change and save), against another process (the
// window and the command tool) and another change here: the exclusive lock of
// "build_presets.lock" beside it. Another's quick change is waited out for a moment; a holder
// still there after it refuses the change ("Не выполнено: …").
std::expected<infra::UniqueFd, std::string> hold_presets_file();

// A missing file is no presets; a file that does not parse fails every caller.
std::expected<models::build_preset::BuildPresetsFile, std::string> load_presets_file();

// Written whole under a temporary name, then renamed: a torn file would lose every preset.
std::expected<void, std::string> save_presets_file(
    const models::build_preset::BuildPresetsFile& file);

// Copies the source to {id}.png; none when the source is not a file or the destination is not
// UTF-8. Resubmitting the preset's own icon leaves it as it is.
std::expected<std::optional<std::string>, std::string> copy_icon_to_preset(
    std::string_view source_path, std::string_view preset_id);

// Removes {id}.png when it is a file; failures and ids that are not plain names are ignored.
void remove_preset_icon(std::string_view preset_id);

}  // namespace services::game::build_presets
