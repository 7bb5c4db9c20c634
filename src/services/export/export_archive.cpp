/*
 * Writes one export from start to end. export_build takes the hold on the instance, resolves the
 * target, computes the plan and only then creates the temporary file that the ZIP writer fills.
 * Overrides go through copy_override_export, which shares one buffer and one running byte count
 * across the files. The archive is closed before the rename, and the finished event follows the
 * rename, so listeners hear of a complete file only.
 */
#include "services/export/export_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "infra/file_text.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_writer.hpp"
#include "services/export/file_tree.hpp"
#include "services/export/out_path.hpp"
#include "services/export/progress.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::build_export {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t EXPORT_CHUNK = 128 * 1024;
constexpr std::string_view EXPORT_INDEX_ENTRY = "modrinth.index.json";

enum class ExportCopied { whole, skipped };

// Holds references to locals of export_build, so it must not outlive that call. written is the
// caller's own counter, which keeps progress continuous from file to file.
struct ExportArchiveCopy {
  infra::ZipWriter& zip;
  app::EventSink& events;
  std::vector<char>& buffer;
  std::uint64_t& written;
  std::uint64_t total;
  std::time_t modified;
};

// One override into its entry. Source trouble skips the file; a failed archive write fails the
// whole export with the writer's message.
std::expected<ExportCopied, std::string> copy_override_export(ExportArchiveCopy& copy,
                                                              const CollectedFile& file,
                                                              const std::string& entry_name) {
  auto fd = infra::file_text::open_regular(file.absolute);
  struct stat st {};
  // The size is taken from the open descriptor, so it describes the file actually read. A file
  // that changed size since it was collected is skipped before its entry begins, as the entry is
  // announced with the collected size.
  if (!fd || ::fstat(fd->get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != file.size)
    return ExportCopied::skipped;
  if (!copy.zip.begin_entry(entry_name, file.size, copy.modified))
    return std::unexpected(copy.zip.failure_message());
  for (;;) {
    const ssize_t n = ::read(fd->get(), copy.buffer.data(), copy.buffer.size());
    // A signal interrupted the read before any data came; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    // What was copied before a read failure stays in its entry; the file is reported skipped.
    if (n < 0) return ExportCopied::skipped;
    if (n == 0) return ExportCopied::whole;
    if (!copy.zip.write(std::span<const char>(copy.buffer.data(), static_cast<std::size_t>(n))))
      return std::unexpected(copy.zip.failure_message());
    copy.written += static_cast<std::uint64_t>(n);
    emit_export_progress(copy.events, copy.written, file.relative, copy.total);
  }
}

// Created beside the target so that the final rename stays within one folder.
std::expected<infra::TempFile, std::string> create_archive_file_export(const fs::path& target) {
  infra::remove_stale_temp_files(target);
  auto temp = infra::TempFile::create_beside(target);
  // The error arrives as text, so a full disk is recognised by comparing it with the system's own
  // text for ENOSPC.
  if (!temp && temp.error() == infra::system_text(ENOSPC))
    return std::unexpected("Недостаточно места");
  return temp;
}

}  // namespace

std::expected<ExportResult, std::string> export_build(app::EventSink& events,
                                                      const ExportRequest& request) {
  const ArchiveFormat format = export_format(request.format);
  // No writer moves or changes the instance while it is read; its folder is found once held.
  const auto hold = TRY(game::settings::hold_instance_for_reading(
      request.build_id, game::job_waits::hold_wait(events, "export", request.build_id)));
  const fs::path folder = TRY(existing_build_folder(request.build_id));
  const auto config = load_cfg(folder);
  const fs::path target = TRY(get_out_path(format, request.out_path, request.build_id, config));
  // The path goes back to the page as text: a name that is not text is refused before anything
  // is written.
  if (!infra::utf8::is_valid(target.native())) return std::unexpected("Invalid path");
  // A bare file name has an empty parent, for which there is nothing to create.
  if (const fs::path parent = target.parent_path(); !parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(ec.message());
  }
  const ExportPlan plan =
      TRY(plan_export(folder, request.build_id, request.selection, format, &events));

  infra::TempFile temp = TRY(create_archive_file_export(target));
  // The writer gets the descriptor, while temp keeps the file's name for the rename.
  auto zip = TRY(infra::ZipWriter::to_file(temp.release_fd()));
  // One time is stamped on every entry, so they all carry the same date.
  const std::time_t now = std::time(nullptr);
  std::uint64_t written = 0;
  if (format == ArchiveFormat::mrpack) {
    if (!zip.add_entry(EXPORT_INDEX_ENTRY, plan.index_text, now))
      return std::unexpected(zip.failure_message());
    written = plan.index_text.size();
    emit_export_progress(events, written, EXPORT_INDEX_ENTRY, plan.total_bytes);
  }

  // Files whose names no archive entry can carry were left out when collected: named first.
  ExportResult result{.path = target.string(),
                      .skipped_files = plan.left_out,
                      .resolved_count = static_cast<std::uint32_t>(plan.resolution.files.size())};
  std::vector<char> buffer(EXPORT_CHUNK);
  // With a 2,000-byte index and a 300,000-byte file read in full chunks, written goes 2,000,
  // 133,072, 264,144, 302,000.
  ExportArchiveCopy copy{zip, events, buffer, written, plan.total_bytes, now};
  const std::string prefix = format == ArchiveFormat::mrpack ? "overrides/" : "";
  for (const CollectedFile* file : plan.overrides) {
    // Names the file before its copy starts, so an empty or skipped one is announced too.
    emit_export_progress(events, written, file->relative, plan.total_bytes);
    const ExportCopied copied = TRY(copy_override_export(copy, *file, prefix + file->relative));
    if (copied == ExportCopied::whole)
      ++result.override_count;
    else
      result.skipped_files.push_back(file->relative);
  }
  if (!zip.finish()) return std::unexpected(zip.failure_message());
  if (auto renamed = temp.rename_to(target); !renamed)
    return std::unexpected(renamed.error().message());

  const nlohmann::json finished = {{"override_count", result.override_count},
                                   {"path", result.path},
                                   {"resolved_count", result.resolved_count},
                                   {"skipped_files", result.skipped_files}};
  events.emit(EXPORT_FINISHED_EVENT, finished.dump());
  return result;
}

}  // namespace services::build_export
