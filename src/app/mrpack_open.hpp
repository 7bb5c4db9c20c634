#pragma once
// Requests to open a Modrinth modpack (.mrpack) that arrive from outside the page: on the
// command line or through the system's open-file event.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "app/pending_slot.hpp"
#include "json/record.hpp"

namespace app::mrpack_open {

struct MrpackOpenEventPayload {
  std::string path;

  static constexpr std::string_view event_name = "mrpack-open-request";
  static constexpr std::string_view json_name = "MrpackOpenEventPayload";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &MrpackOpenEventPayload::path)};
  }
};

// True when the last component's extension is "mrpack" in any case; the file need not exist.
// A name that starts with its only dot (".mrpack") has no extension.
bool is_mrpack_path(const std::filesystem::path& path);

// The path one command-line argument names: trimmed, outer double quotes removed, a "file:" URL
// converted. None for a blank argument, an option ("-..."), or a URL that is not a local file.
std::optional<std::filesystem::path> path_from_cli_arg(std::string_view argument);

// The first .mrpack path among `arguments`, walked in order: a path that is not a .mrpack is
// passed over, an argument that names no path ends the walk.
std::optional<std::filesystem::path> first_mrpack_path(std::span<const std::string> arguments);

// The path as text, with ill-formed UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Stores `path` in the slot when it is a .mrpack path; replaces any earlier value.
void stash_mrpack_path(PendingMrpackOpen& slot, const std::filesystem::path& path);

// Stores the first .mrpack of this process's command line (`arguments`, program path first).
void stash_argv_mrpack_if_any(PendingMrpackOpen& slot, std::span<const std::string> arguments);

// The waiting path, leaving the slot empty.
std::optional<std::string> take_pending_mrpack_open(PendingMrpackOpen& slot);

}  // namespace app::mrpack_open
