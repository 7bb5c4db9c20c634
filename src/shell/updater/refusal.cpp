/*
 * Keeps one JSON record in the package folder, naming the package last refused and the reason.
 * Looking up and forgetting go through the same comparison, so a record about another package is
 * neither reported nor deleted.
 */
#include "shell/updater/refusal.hpp"

#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/temp_file.hpp"

namespace shell::updater {
namespace {

// A missing file and text that does not parse both give none, so a damaged record only means that
// no package counts as refused.
std::optional<RefusedPackage> read_refusal(const std::filesystem::path& folder) {
  auto text = infra::file_text::read_text(folder / REFUSAL_FILE, infra::file_text::File::state);
  if (!text) return std::nullopt;
  auto record = json::read<RefusedPackage>(*text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

bool same_package(const RefusedPackage& refused, const Release& release) {
  // The same version offered with a new signature fails this test, so the old reason is not
  // applied to it.
  return refused.version == release.version && refused.url == release.url &&
         refused.signature == release.signature;
}

}  // namespace

std::optional<std::string> refusal_of(const std::filesystem::path& folder, const Release& release) {
  auto refused = read_refusal(folder);
  if (!refused || !same_package(*refused, release)) return std::nullopt;
  return refused->reason;
}

void remember_refusal(const std::filesystem::path& folder, const Release& release,
                      std::string_view reason) {
  const RefusedPackage record{release.version, release.url, release.signature, std::string(reason)};
  (void)infra::fs_atomic::write_replacing(folder / REFUSAL_FILE, json::write_compact(record));
}

void forget_refusal(const std::filesystem::path& folder, const Release& release) {
  if (refusal_of(folder, release)) infra::remove_quietly(folder / REFUSAL_FILE);
}

}  // namespace shell::updater
