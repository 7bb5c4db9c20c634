#include "infra/fs_copy.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "infra/fs_query.hpp"
#include "infra/metered_copy.hpp"
#include "infra/temp_file.hpp"
#include "infra/unpack_probe.hpp"

namespace infra::fs_copy {
namespace {

namespace fs = std::filesystem;
using fs_query::anything_at;

// Identity of a folder with links resolved; the chain of folders being copied holds these.
struct FolderId {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

// One entry of a tree that is no folder: its folder made, then `copy` run; a failure names both.
template <typename Copy>
std::expected<void, std::string> copy_leaf(const fs::path& from, const fs::path& to, Copy copy) {
  std::error_code ec;
  const fs::path parent = to.parent_path();
  fs::create_directories(parent, ec);
  if (ec)
    return std::unexpected("Не удалось создать папку " + parent.string() + ": " + ec.message());
  if (std::expected<void, std::string> copied = copy(); !copied) {
    if (copied.error() == COPY_CANCELLED) return copied;
    return std::unexpected("Не удалось скопировать " + from.string() + " → " + to.string() + ": " +
                           copied.error());
  }
  return {};
}

// One file of a tree, copied over what is there.
std::expected<void, std::string> copy_tree_file(const fs::path& from, const fs::path& to,
                                                CopyMeter* meter) {
  return copy_leaf(from, to, [&] { return copy_file_replacing(from, to, meter); });
}

// A link made anew with the same text, so that it leads where it led (relative or not).
std::expected<void, std::string> copy_link(const fs::path& from, const fs::path& to,
                                           CopyMeter* meter) {
  return copy_leaf(from, to, [&]() -> std::expected<void, std::string> {
    std::error_code ec;
    const fs::path text = fs::read_symlink(from, ec);
    if (!ec) fs::create_symlink(text, to, ec);
    if (ec) return std::unexpected(ec.message());
    if (meter) meter->add_file();
    return {};
  });
}

// What stays the same through one copy.
struct CopyRules {
  const FolderLinkCheck& check_link;
  Spellings spellings;
  Links links = Links::followed;
  CopyMeter* meter = nullptr;
};

std::expected<void, std::string> copy_tree(const fs::path& source, const fs::path& target,
                                           std::vector<FolderId>& chain, const CopyRules& rules);

// A folder is copied whole unless it is one of those being copied (a link back up the tree);
// a link to a folder is first put to the caller's check.
std::expected<void, std::string> copy_item(const fs::path& from, const fs::path& to,
                                           std::vector<FolderId>& chain, const CopyRules& rules) {
  std::error_code type_error;
  if (rules.links == Links::kept && fs::is_symlink(from, type_error))
    return copy_link(from, to, rules.meter);
  if (!fs::is_directory(from, type_error)) return copy_tree_file(from, to, rules.meter);
  auto id = folder_id(from);
  if (id && std::find(chain.begin(), chain.end(), *id) != chain.end()) return {};
  if (rules.check_link && fs::is_symlink(from, type_error))
    if (auto allowed = rules.check_link(from); !allowed) return allowed;
  if (id) chain.push_back(*id);
  auto copied = copy_tree(from, to, chain, rules);
  if (id) chain.pop_back();
  return copied;
}

// The names of a folder's entries; a failing step of the listing sets `ec`.
std::vector<std::string> entry_names(const fs::path& folder, std::error_code& ec) {
  std::vector<std::string> names;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().native());
  return names;
}

std::expected<void, std::string> copy_tree(const fs::path& source, const fs::path& target,
                                           std::vector<FolderId>& chain, const CopyRules& rules) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected("Не удалось создать " + target.string() + ": " + ec.message());

  auto read_error = [&](const std::error_code& e) {
    return std::unexpected("Ошибка чтения " + source.string() + ": " + e.message());
  };
  if (rules.spellings == Spellings::kept_apart) {
    const auto names = entry_names(source, ec);
    if (ec) return read_error(ec);
    if (auto apart = check_names_kept_apart(source, target, names); !apart) return apart;
  }
  fs::directory_iterator it(source, ec);
  if (ec) return read_error(ec);

  // A failing step of the listing ends the loop with `ec` set.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path from = it->path();
    if (auto copied = copy_item(from, target / from.filename(), chain, rules); !copied)
      return copied;
  }
  if (ec) return read_error(ec);
  return {};
}

}  // namespace

std::expected<void, std::string> copy_dir_recursive(const fs::path& source, const fs::path& target,
                                                    const FolderLinkCheck& check_link,
                                                    Spellings spellings) {
  std::vector<FolderId> chain;
  if (auto id = folder_id(source)) chain.push_back(*id);
  return copy_tree(source, target, chain, {check_link, spellings});
}

std::expected<void, std::string> copy_entry(const fs::path& source, const fs::path& target,
                                            const FolderLinkCheck& check_link, Spellings spellings,
                                            Links links, CopyMeter* meter) {
  std::vector<FolderId> chain;
  return copy_item(source, target, chain, {check_link, spellings, links, meter});
}

CopyCount measure_entry(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (ec) return {};
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(path, ec);
    return {ec ? 0 : size, 1};
  }
  if (fs::is_symlink(status)) return {0, 1};
  if (!fs::is_directory(status)) return {};
  CopyCount count;
  fs::directory_iterator it(path, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const CopyCount inner = measure_entry(it->path());
    count.bytes += inner.bytes;
    count.files += inner.files;
  }
  return count;
}

std::expected<void, std::string> check_names_kept_apart(const fs::path& source,
                                                        const fs::path& target,
                                                        const std::vector<std::string>& names) {
  const std::vector<std::string_view> paths(names.begin(), names.end());
  auto apart = unpack::check_names_kept_apart(target, paths);
  if (apart) return {};
  return std::unexpected("Не удалось скопировать " + (source / apart.error().entry).string() +
                         " → " + (target / apart.error().entry).string() + ": " +
                         apart.error().message);
}

std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& source,
                                                     const std::filesystem::path& target,
                                                     CopyMeter* meter) {
  std::error_code ec;
  // Truncating the target first would empty a file copied onto itself.
  if (std::filesystem::equivalent(source, target, ec)) return {};
  // Copied beside it and renamed over it, so a copy that fails part way never leaves a cut file
  // under the target's name. A temporary name that is taken is another copy's (a long name
  // keeps only its start): a new one is drawn instead.
  std::filesystem::path temp;
  for (int i = 0; i < 64; ++i) {
    temp = temp_path_for(target);
    if (!anything_at(temp)) {
      // Copied chunk by chunk even without a meter: the library's copy takes a disk that fills
      // part way for an input/output error.
      CopyMeter unmetered;
      if (auto copied = copy_file_metered(source, temp, meter ? *meter : unmetered); !copied) {
        remove_quietly(temp);
        return copied;
      }
      ec.clear();
      break;
    }
    ec = std::make_error_code(std::errc::file_exists);
  }
  if (ec == std::errc::file_exists) return std::unexpected(ec.message());
  if (!ec) std::filesystem::rename(temp, target, ec);
  if (ec) {
    remove_quietly(temp);
    return std::unexpected(ec.message());
  }
  return {};
}

}  // namespace infra::fs_copy
