/*
 * Walks the root and the path in step, component by component, then joins what is left of the path
 * and turns it into text with "/" separators. It compares names only and does not touch the disk.
 */
#include "services/export/rel_path.hpp"

#include "infra/text.hpp"
#include "infra/utf8.hpp"

namespace services::build_export {

std::expected<std::string, std::string> to_rel_slash(const std::filesystem::path& root,
                                                     const std::filesystem::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    // A trailing separator of the root shows as an empty last component.
    if (r->empty() && std::next(r) == root.end()) break;
    // Whole components are compared, so root /a/b refuses /a/bc: "b" and "bc" differ.
    if (p == path.end() || *r != *p) return std::unexpected("Bad prefix");
  }
  std::filesystem::path rest;
  // Empty components are skipped, since appending one would end the result in a separator.
  for (; p != path.end(); ++p)
    if (!p->empty()) rest /= *p;
  const std::string& text = rest.native();
  if (!infra::utf8::is_valid(text)) return std::unexpected("Invalid UTF-8");
  std::string slashed = infra::text::replace_all(text, "\\", "/");
  std::string_view view = slashed;
  while (view.starts_with("./")) view.remove_prefix(2);
  if (view.empty()) return ".";
  return std::string(view);
}

}  // namespace services::build_export
