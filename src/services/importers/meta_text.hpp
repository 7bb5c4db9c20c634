#pragma once
// Another launcher's metadata file ("instance.cfg", "mmc-pack.json", the JSON files of the other
// kinds) read whole as UTF-8 within its kind's bound. An editor may have saved it with a
// byte-order mark: that is skipped here, for these files only, while the strict JSON reader
// keeps refusing one in the launcher's own.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/file_text.hpp"

namespace services::importers {

std::expected<std::string, std::string> read_meta_text(const std::filesystem::path& file,
                                                       infra::file_text::File kind);

}  // namespace services::importers
