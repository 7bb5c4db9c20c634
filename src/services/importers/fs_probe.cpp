#include "services/importers/fs_probe.hpp"

#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"

namespace services::importers {

namespace fs = std::filesystem;

fs::path tidy(const fs::path& p) {
  fs::path out = p;
  while (out.has_relative_path() && (out.filename().empty() || out.filename() == "."))
    out = out.parent_path();
  return out;
}

namespace {

fs::path last_component(const fs::path& p) {
  fs::path name = tidy(p).filename();
  if (name == "..") return {};
  return name;
}

}  // namespace

std::string name_of(const fs::path& p) {
  std::string name = last_component(p).string();
  return infra::utf8::is_valid(name) ? name : std::string();
}

std::string lossy_name_of(const fs::path& p) {
  return infra::utf8::to_lossy(last_component(p).string());
}

std::string text_of(const fs::path& p) {
  std::string text = p.string();
  return infra::utf8::is_valid(text) ? text : std::string();
}

bool name_is(const fs::path& p, std::string_view word) {
  return infra::text::equals_ascii_ci(name_of(p), word);
}

bool has_parent(const fs::path& p) { return !last_component(p).empty(); }

fs::path parent_of(const fs::path& p) { return tidy(p).parent_path(); }

}  // namespace services::importers
