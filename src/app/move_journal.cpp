/*
 * Keeps the journal as a flat run of NUL-ended fields, three to a record, appended through one
 * descriptor. The roots record goes in first and the steps follow in the order they are taken;
 * read() rebuilds them in that same order. The caller writes a step, then does it, and removes the
 * journal once the move is over.
 */
#include "app/move_journal.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"

namespace app::move_journal {
namespace {

namespace fs = std::filesystem;

// These words are the file's format: read() compares them with what an earlier process wrote, so
// changing one makes older journals unreadable.
constexpr std::string_view ROOTS = "roots";
constexpr std::string_view MOVED = "moved";
constexpr std::string_view MADE = "made";

std::string failed(const fs::path& file, const std::string& why) {
  return "Не удалось записать журнал переноса " + file.string() + ": " + why;
}

}  // namespace

std::expected<Journal, std::string> Journal::begin(const fs::path& file,
                                                   const fs::path& source_root,
                                                   const fs::path& target_root) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return std::unexpected(failed(file, ec.message()));
  // O_APPEND puts each record after the last one, and O_CLOEXEC keeps the descriptor out of
  // programs started meanwhile.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(failed(file, infra::system_text(errno)));
  Journal journal(file, infra::UniqueFd(fd));
  if (auto written = journal.write_record(ROOTS, source_root, target_root); !written) {
    // Without its roots record the file is of no use to read(), so it is not left behind.
    journal.remove();
    return std::unexpected(written.error());
  }
  return journal;
}

std::expected<void, std::string> Journal::write(const Step& step) {
  return write_record(step.kind == Step::Kind::moved ? MOVED : MADE, step.from, step.to);
}

std::expected<void, std::string> Journal::write_record(std::string_view kind, const fs::path& a,
                                                       const fs::path& b) {
  std::string record;
  // An empty `to` still gets its NUL, which keeps the count at three: a made step for /g/a becomes
  // "made", NUL, "/g/a", NUL, NUL.
  for (std::string_view field : {kind, std::string_view(a.native()), std::string_view(b.native())})
    record.append(field).push_back('\0');
  if (auto written = infra::write_all(fd_.get(), record); !written)
    return std::unexpected(failed(file_, written.error()));
  return {};
}

void Journal::remove() {
  // The descriptor is closed before the file goes, so no record can be written through this object
  // afterwards.
  fd_ = infra::UniqueFd();
  infra::ignore_failure(move_journal::remove(file_));
}

std::expected<std::optional<Recorded>, std::string> read(const fs::path& file) {
  if (!infra::fs_query::anything_at(file)) return std::nullopt;
  std::vector<std::string> fields;
  std::string field;
  auto read = infra::file_text::read_in_blocks(file, [&](std::string_view block) {
    for (char c : block) {
      if (c != '\0') {
        field.push_back(c);
        continue;
      }
      // Only a NUL completes a field, so a field may span blocks, and an unended tail stays in
      // `field` and is not counted.
      fields.push_back(std::move(field));
      field.clear();
    }
  });
  if (!read) return std::unexpected("Не удалось прочитать журнал переноса: " + read.error());
  // A record the kill cut short (fewer than three fields) was never begun.
  fields.resize(fields.size() - fields.size() % 3);
  // With eight whole fields, 8 - 8 % 3 leaves six: the roots and one step.
  if (fields.size() < 3 || fields[0] != ROOTS) return std::nullopt;
  Recorded recorded{fields[1], fields[2], {}};
  for (std::size_t i = 3; i < fields.size(); i += 3) {
    const auto kind = fields[i] == MADE ? Step::Kind::made : Step::Kind::moved;
    recorded.steps.push_back({kind, fields[i + 1], fields[i + 2]});
  }
  return recorded;
}

std::expected<void, std::string> remove(const fs::path& file) {
  std::error_code ec;
  // A file that is already gone is no error to fs::remove, so removing twice succeeds.
  fs::remove(file, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace app::move_journal
