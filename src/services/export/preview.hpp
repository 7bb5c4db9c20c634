#pragma once
// What an export would hold, without writing anything: the files Modrinth serves, the files
// that travel in the archive, and the byte totals. Sends the same Modrinth requests as the
// export, so both show the same split.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/export/plan.hpp"
#include "services/export/records.hpp"

namespace services::build_export {

std::expected<PreviewResult, std::string> preview_export(std::string_view build_id,
                                                         const Selection& selection,
                                                         const std::optional<std::string>& format);

}  // namespace services::build_export
