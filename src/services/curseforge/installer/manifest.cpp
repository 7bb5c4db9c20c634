/*
 * Finds and parses the manifest of a modpack archive and picks its mod loader. Reading takes two
 * passes: the first walks the entries to choose one by its place, the second opens the archive
 * anew and reads that entry by its stored name. Errors of the archive, the text and the JSON each
 * get their own message. The loader is worked out from the parsed manifest alone, without the
 * archive.
 */
#include "services/curseforge/installer/manifest.hpp"

#include <utility>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_reader.hpp"
#include "services/curseforge/installer/pack_archive.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MANIFEST_NAME = "manifest.json";

enum class ManifestPlace { none, root, nested };

// The match is case-sensitive and needs a whole last component: "pack\manifest.json" is nested,
// while "mymanifest.json" is none.
ManifestPlace manifest_place(std::string_view stored_name) {
  const std::string name = infra::text::replace_all(std::string(stored_name), "\\", "/");
  if (name == MANIFEST_NAME) return ManifestPlace::root;
  if (name.size() > MANIFEST_NAME.size() && name.ends_with("/manifest.json"))
    return ManifestPlace::nested;
  return ManifestPlace::none;
}

// The stored name of the manifest entry to read: a root one wins wherever it lies.
std::expected<std::optional<std::string>, std::string> manifest_entry_name(
    infra::ZipReader& reader) {
  // Only the first nested manifest is remembered, and the walk goes on because a root one may
  // still follow. At the end of the archive this is returned, possibly as none.
  std::optional<std::string> nested;
  for (;;) {
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry ZIP: " + entry.error());
    if (!*entry) return nested;
    if (!(*entry)->is_file) continue;
    const ManifestPlace place = manifest_place((*entry)->name);
    // The name goes back as stored, backslashes included, because the second pass compares stored
    // names.
    if (place == ManifestPlace::root) return std::move((*entry)->name);
    if (place == ManifestPlace::nested && !nested) nested = std::move((*entry)->name);
  }
}

std::expected<std::string, std::string> read_manifest_entry(infra::ZipReader& reader,
                                                            std::string_view stored_name) {
  for (;;) {
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry ZIP: " + entry.error());
    if (!*entry) return std::unexpected(std::string("В архиве CurseForge нет manifest.json"));
    if ((*entry)->name != stored_name) continue;
    // The bound is 16 << 20 = 16,777,216 bytes, which limits how much text a single entry can
    // bring into memory.
    auto text = reader.read_all(MAX_MANIFEST_BYTES);
    if (!text) return std::unexpected("Ошибка чтения manifest.json: " + text.error());
    if (!infra::utf8::is_valid(*text))
      return std::unexpected(
          std::string("Ошибка чтения manifest.json: stream did not contain valid UTF-8"));
    return text;
  }
}

}  // namespace

std::expected<ManifestInArchive, std::string> read_manifest_from_zip(const fs::path& archive) {
  std::optional<std::string> name;
  {
    // The inner block ends the first reader before the archive is opened again; `name` is declared
    // outside it to survive.
    auto reader = TRY(open_pack_archive(archive));
    name = TRY(manifest_entry_name(reader));
  }
  if (!name) return std::unexpected(std::string("В архиве CurseForge нет manifest.json"));
  // A second pass: a nested manifest is only known to be the one after the whole walk.
  auto reader = TRY(open_pack_archive(archive));
  const std::string text = TRY(read_manifest_entry(reader, *name));
  auto manifest = json::read<Manifest>(text);
  if (!manifest) return std::unexpected("Ошибка разбора manifest.json: " + manifest.error());
  return ManifestInArchive{.manifest = std::move(*manifest), .archive = archive};
}

LoaderChoice primary_loader(const ManifestMinecraft& minecraft) {
  if (minecraft.mod_loaders.empty())
    return LoaderChoice{.loader = "vanilla", .loader_version = {}, .loader_id = {}};
  // The first entry stands in until a primary one is found, and the break lets the first of
  // several primary ones win.
  const ManifestModLoader* chosen = &minecraft.mod_loaders.front();
  for (const auto& loader : minecraft.mod_loaders)
    if (loader.primary) {
      chosen = &loader;
      break;
    }
  // Lowered so that "Forge-47.2.0" matches as well. The loader and its version are cut from the
  // lowered text, while `loader_id` keeps the original spelling.
  const std::string lower = infra::text::unicode_lower(chosen->id);
  // No prefix here begins with another, so their order does not affect the match: "neoforge-" does
  // not start with "forge-".
  static constexpr std::string_view prefixes[] = {"neoforge-", "fabric-", "quilt-", "forge-"};
  for (std::string_view prefix : prefixes) {
    if (!lower.starts_with(prefix)) continue;
    // "forge-47.2.0" gives loader "forge" and version "47.2.0"; a bare "forge-" gives the loader
    // with no version.
    const std::string_view rest = infra::text::trim(std::string_view(lower).substr(prefix.size()));
    return LoaderChoice{
        .loader = std::string(prefix.substr(0, prefix.size() - 1)),
        .loader_version = rest.empty() ? std::nullopt : std::optional<std::string>(rest),
        .loader_id = chosen->id};
  }
  // An id without a known prefix becomes the loader's name whole and lowered, with no version
  // split off: "Foo-1.0" gives "foo-1.0".
  return LoaderChoice{.loader = lower, .loader_version = {}, .loader_id = chosen->id};
}

}  // namespace services::curseforge::installer
