#pragma once
// The key=value text of MultiMC-family config files ("multimc.cfg", "prismlauncher.cfg",
// "instance.cfg").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::importers {

using CfgPairs = std::vector<std::pair<std::string, std::string>>;

// Every "key=value" line in file order, both sides trimmed, duplicates kept. Empty lines,
// lines beginning with "#" and lines without "=" are skipped; there are no sections or quoting.
CfgPairs parse_cfg_kv(std::string_view text);

// The first non-empty value of `key` (ASCII case ignored) in an instance's "instance.cfg".
// Section headers ("[General]") and empty lines are passed over; any other line without "="
// ends the search. None when the file cannot be read as UTF-8.
std::optional<std::string> instance_cfg_value(const std::filesystem::path& instance_folder,
                                              std::string_view key);

}  // namespace services::importers
