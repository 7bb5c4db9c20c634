// Installing a theme from a ZIP archive: detect theme.json and style.css, find the folder that
// holds theme.json, then write every entry below it as a plain file inside the theme folder.
#include <algorithm>
#include <system_error>

#include "infra/body_bounds.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "infra/unpack_writer.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_reader.hpp"
#include "services/themes/themes.hpp"

namespace services::themes {

namespace fs = std::filesystem;

namespace {

std::string zip_entry_name(std::string name) {
  std::ranges::replace(name, '\\', '/');
  return name;
}

std::string last_piece(std::string_view name) {
  std::string last;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (end > start) last = std::string(name.substr(start, end - start));
    start = end + 1;
  }
  return last;
}

std::expected<infra::ZipReader, std::string> reopen_theme_zip(const fs::path& source) {
  auto reader = infra::ZipReader::open(source);
  if (!reader) return std::unexpected("Не удалось прочитать ZIP: " + reader.error());
  return std::move(*reader);
}

std::expected<std::optional<infra::ZipEntryHeader>, std::string> next_theme_entry(
    infra::ZipReader& reader) {
  auto header = reader.next();
  if (!header) return std::unexpected("Ошибка чтения ZIP: " + header.error());
  return std::move(*header);
}

std::string theme_id_of_archive(const fs::path& source) {
  const std::string stem = infra::utf8::to_lossy(source.stem().string());
  const std::string id = theme_id_from(stem, "");
  return id.empty() ? random_theme_id() : id;
}

// True when `inner`, once its links are resolved, lies inside `root` (itself resolved).
bool resolves_inside(const fs::path& root, const fs::path& inner) {
  std::error_code ec;
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return false;
  const fs::path real_inner = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  auto [root_end, inner_it] = std::ranges::mismatch(real_root, real_inner);
  return root_end == real_root.end();
}

// The entry's bytes, refused once more of them come than `bound` allows (whatever the archive
// declared), naming the entry and the bound.
infra::unpack::ReadChunk bounded_entry(infra::ZipReader& reader, const std::string& name,
                                       std::uint64_t bound) {
  return [&reader, name, bound, taken = std::uint64_t{0}](
             std::span<char> buffer) mutable -> std::expected<std::size_t, std::string> {
    auto got = reader.read(buffer);
    if (got && (taken += *got) > bound)
      return std::unexpected(infra::body_bounds::too_large_message("Файл " + name, bound));
    return got;
  };
}

// One entry as a new plain file: no link at the target is followed and no mode is copied. The
// theme's own style sheet is held to the bound its read and its save hold it to, so that no
// import answers a theme whose sheet could not be read.
std::expected<void, std::string> write_theme_entry(infra::ZipReader& reader,
                                                   const infra::ZipEntryHeader& header,
                                                   const fs::path& folder,
                                                   const std::string& relative,
                                                   infra::unpack::Writer& writer) {
  const auto target = infra::entry_path_inside(folder, relative);
  // Checked before any folder is made: a link on the way must not lead new folders out.
  if (!target || !resolves_inside(folder, target->parent_path()))
    return std::unexpected("Не удалось создать файл " + relative + ": путь выходит за папку темы");
  // "./style.css" lands there too.
  const bool sheet = target->lexically_normal() == (folder / "style.css").lexically_normal();
  const std::uint64_t sheet_bound =
      infra::body_bounds::max_bytes(infra::body_bounds::File::style_sheet);
  auto written = sheet ? writer.write_file(*target, bounded_entry(reader, header.name, sheet_bound))
                       : writer.write_file(*target, reader);
  if (written) return {};
  const bool copying = written.error().step == infra::unpack::Step::copy;
  return std::unexpected((copying ? "Не удалось записать файл " : "Не удалось создать файл ") +
                         relative + ": " + written.error().message);
}

std::expected<void, std::string> detect_theme_files(const fs::path& source) {
  auto reader = infra::ZipReader::open(
      source, "Не удалось открыть файл: ", "Не удалось прочитать ZIP-архив: ");
  if (!reader) return std::unexpected(reader.error());
  bool has_meta = false;
  bool has_css = false;
  while (auto header = TRY(next_theme_entry(*reader))) {
    const std::string last = last_piece(zip_entry_name(header->name));
    has_meta = has_meta || last == "theme.json";
    has_css = has_css || last == "style.css";
  }
  if (!has_meta) return std::unexpected("ZIP-архив не содержит theme.json.");
  if (!has_css) return std::unexpected("ZIP-архив не содержит style.css.");
  return {};
}

std::expected<std::string, std::string> top_folder_of(const fs::path& source) {
  auto reader = TRY(reopen_theme_zip(source));
  while (auto header = TRY(next_theme_entry(reader))) {
    const std::string name = zip_entry_name(header->name);
    if (name == "theme.json" || name.ends_with("/theme.json"))
      return name.substr(0, name.size() - std::string_view("theme.json").size());
  }
  return std::string();
}

}  // namespace

std::expected<ThemeInfo, std::string> import_theme_zip(const fs::path& source) {
  if (!infra::fs_query::anything_at(source)) return std::unexpected("Файл не найден.");
  TRY(detect_theme_files(source));
  const fs::path themes = TRY(ensure_themes_dir());
  const fs::path folder = themes / theme_id_of_archive(source);
  auto budget = infra::unpack::Budget::for_file(source, THEME_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть файл: " + budget.error());
  // Undone unless every entry is written, the theme folder itself too when this made it.
  infra::unpack::Writer writer(std::move(*budget), folder);
  if (auto made = writer.ensure_folder(folder); !made)
    return std::unexpected("Не удалось создать папку темы: " + made.error());

  const std::string top = TRY(top_folder_of(source));
  auto reader = TRY(reopen_theme_zip(source));
  while (auto header = TRY(next_theme_entry(reader))) {
    // Only regular files: folders come from the paths, and links or devices are never made.
    if (!header->is_file) continue;
    std::string relative = zip_entry_name(header->name);
    if (!top.empty() && relative.starts_with(top)) relative.erase(0, top.size());
    if (relative.empty() || relative.find("..") != std::string::npos || relative.starts_with('/'))
      continue;
    TRY(write_theme_entry(reader, *header, folder, relative, writer));
  }
  writer.commit();
  auto info = read_theme_info(folder);
  if (!info) return std::unexpected("Не удалось прочитать импортированную тему.");
  return *info;
}

}  // namespace services::themes
