/*
 * Translates launcher kinds to their JSON names and back. Both directions search the same table,
 * so a name that was written can be read again. The codec adds only the type check and the error
 * for a name that is not in the table.
 */
#include "services/importers/types.hpp"

#include <array>
#include <utility>

namespace services::importers {
namespace {

using enum ExternalLauncherType;

// A new kind needs a row here and a mention in the codec's expected(). Without the row it would be
// written as "unknown" and read back as that kind.
constexpr std::array<std::pair<ExternalLauncherType, std::string_view>, 7> kNames{{
    {auto_detect, "auto"},
    {multi_m_c, "multi_m_c"},
    {prism_launcher, "prism_launcher"},
    {a_t_launcher, "a_t_launcher"},
    {g_d_launcher, "g_d_launcher"},
    {curse_forge, "curse_forge"},
    {unknown, "unknown"},
}};

}  // namespace

std::string_view launcher_type_name(ExternalLauncherType kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  return "unknown";
}

// Names must match exactly, so "Auto" or "MultiMC" gives nothing.
std::optional<ExternalLauncherType> launcher_type_from_name(std::string_view name) {
  for (const auto& [k, text] : kNames)
    if (text == name) return k;
  return std::nullopt;
}

bool is_multimc_family(ExternalLauncherType kind) {
  return kind == multi_m_c || kind == prism_launcher;
}

}  // namespace services::importers

namespace json {

void Codec<services::importers::ExternalLauncherType>::read(
    Reader& r, services::importers::ExternalLauncherType& out) {
  if (r.peek() != Next::string) invalid_type(r, expected());
  const std::string text = r.string();
  auto kind = services::importers::launcher_type_from_name(text);
  // The throw comes before the assignment, so a refused name leaves out unchanged.
  if (!kind)
    throw ReadError{"unknown variant `" + text + "`, expected " + std::string(expected()),
                    r.offset()};
  out = *kind;
}

Document Codec<services::importers::ExternalLauncherType>::write(
    services::importers::ExternalLauncherType kind) {
  return std::string(services::importers::launcher_type_name(kind));
}

}  // namespace json
