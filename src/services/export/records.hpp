#pragma once
// The records the export screens exchange with the native side: the build's file tree, the
// preview rows and totals, and the result of an export. Keys are snake_case, in this order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::build_export {

// One entry of the build folder; a folder's size is the sum of its children's.
struct FileNode {
  std::string path;  // relative to the build folder, "/"-separated
  std::string name;
  bool is_dir = false;
  std::uint64_t size = 0;
  std::optional<std::vector<FileNode>> children;  // null for a file

  bool operator==(const FileNode&) const = default;

  static constexpr std::string_view json_name = "FileNode";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &FileNode::path), json::field("name", &FileNode::name),
                      json::field("is_dir", &FileNode::is_dir),
                      json::field("size", &FileNode::size),
                      json::field("children", &FileNode::children)};
  }
};

struct PreviewFile {
  std::string path;
  std::uint64_t size = 0;
  std::string source;  // "modrinth" or "override"

  static constexpr std::string_view json_name = "PreviewFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("path", &PreviewFile::path),
                      json::field("size", &PreviewFile::size),
                      json::field("source", &PreviewFile::source)};
  }
};

struct PreviewResult {
  std::vector<PreviewFile> files;
  std::uint64_t total_bytes = 0;
  std::uint64_t download_bytes = 0;
  std::uint32_t resolved_count = 0;
  std::uint32_t override_count = 0;

  static constexpr std::string_view json_name = "PreviewResult";
  static constexpr auto json_fields() {
    using R = PreviewResult;
    return std::tuple{json::field("files", &R::files), json::field("total_bytes", &R::total_bytes),
                      json::field("download_bytes", &R::download_bytes),
                      json::field("resolved_count", &R::resolved_count),
                      json::field("override_count", &R::override_count)};
  }
};

struct ExportResult {
  std::string path;
  std::vector<std::string> skipped_files;
  std::uint32_t resolved_count = 0;
  std::uint32_t override_count = 0;

  static constexpr std::string_view json_name = "ExportResult";
  static constexpr auto json_fields() {
    using R = ExportResult;
    return std::tuple{json::field("path", &R::path),
                      json::field("skipped_files", &R::skipped_files),
                      json::field("resolved_count", &R::resolved_count),
                      json::field("override_count", &R::override_count)};
  }
};

}  // namespace services::build_export
