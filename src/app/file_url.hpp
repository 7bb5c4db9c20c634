#pragma once
// Turning a "file:" URL (from the command line or the system's open-file event) into the local
// path it names.
#include <filesystem>
#include <optional>
#include <string_view>

namespace app::file_url {

// The local path of `url`: its scheme must be "file" (any case), its host absent or "localhost";
// query and fragment are dropped, "." and ".." segments resolved and every segment
// percent-decoded. None for any other URL.
std::optional<std::filesystem::path> to_local_path(std::string_view url);

}  // namespace app::file_url
