#pragma once
// Duplicating an instance: a new instance "{name} ({word})" with a copy of the folder, less its
// logs and caches; the word is the caller's (the page's, in its language), "копия" by default. The
// copy has a config of its own (its own id) from its creation on, and one that cannot be finished
// is removed again.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_sink.hpp"
#include "infra/copy_meter.hpp"
#include "models/profile.hpp"

namespace services::game::profile_tools {

// Recursive copy that follows links; `leave_out` (ASCII case ignored) applies to the entries
// directly in `source`. A folder already on the current path, or the destination itself, is
// not entered. With a meter, what will be copied is added up first and given to it as the
// total, each chunk copied is told to it, and its cancel stops the copy.
std::expected<void, std::string> copy_dir_filtered(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination,
                                                   const std::vector<std::string>& leave_out,
                                                   infra::CopyMeter* meter = nullptr);

// The copy's name: "{source} ({word})", with "копия" for a word that is absent or blank.
std::string duplicate_name(std::string_view source_name,
                           const std::optional<std::string>& copy_word);

// Runs as a job of the page: "copy-progress" events of the job "duplicate" tell its figures,
// and the job's cancel ends it with the copy removed.
std::expected<models::profile::InstanceProfileSummary, std::string> duplicate_profile(
    app::EventSink& events, std::string_view profile_id,
    const std::optional<std::string>& copy_word = std::nullopt);

}  // namespace services::game::profile_tools
