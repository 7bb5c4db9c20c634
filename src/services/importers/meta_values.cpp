#include "services/importers/meta_values.hpp"

#include "infra/text.hpp"

namespace services::importers {
namespace {

// A version is taken only as it stands: cleaning that would change it means it names none.
std::optional<std::string> cleaned_version(std::optional<std::string> version) {
  if (!version || infra::text::clean_label(*version, MAX_VERSION_BYTES) != *version)
    return std::nullopt;
  return version;
}

}  // namespace

std::optional<std::string> cleaned_name(std::optional<std::string> name) {
  if (!name) return std::nullopt;
  std::string label = infra::text::clean_label(*name, MAX_NAME_BYTES);
  if (label.empty()) return std::nullopt;
  return label;
}

InstanceLoaderMeta cleaned_meta(InstanceLoaderMeta meta) {
  meta.name = cleaned_name(std::move(meta.name));
  meta.game_version = cleaned_version(std::move(meta.game_version));
  meta.loader_version = cleaned_version(std::move(meta.loader_version));
  return meta;
}

bool fits_in_path(std::string_view value) { return value.find('\0') == std::string_view::npos; }

}  // namespace services::importers
