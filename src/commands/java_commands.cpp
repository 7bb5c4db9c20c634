#include "commands/java_commands.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "java_runtime/installed.hpp"
#include "java_runtime/reinstall.hpp"
#include "java_runtime/verify.hpp"
#include "services/java/detect.hpp"
#include "services/java/validate.hpp"

namespace commands {
namespace {

template <class T>
Result document_or(const std::expected<T, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return json::to_document(*r);
}

Result list_installed_java_runtimes(const Args&, const Context&) {
  return document_or(java_runtime::list_installed_runtimes());
}

Result verify_java_runtimes(const Args& args, const Context&) {
  auto majors = args.optional<std::vector<std::uint8_t>>("majors");
  if (!majors) return std::unexpected(majors.error());
  return document_or(java_runtime::verify_installed_java_runtimes(*majors));
}

Result reinstall_java_runtimes(const Args& args, const Context&) {
  auto majors = args.optional<std::vector<std::uint8_t>>("majors");
  if (!majors) return std::unexpected(majors.error());
  return document_or(java_runtime::reinstall_java_runtimes(*majors));
}

Result detect_java_runtimes(const Args&, const Context&) {
  return json::to_document(services::java::detect::detect_java_runtimes());
}

Result validate_java_args(const Args& args, const Context&) {
  auto java_path = args.optional<std::string>("javaPath");
  if (!java_path) return std::unexpected(java_path.error());
  auto text = args.required<std::string>("args");
  if (!text) return std::unexpected(text.error());
  return document_or(services::java::validate::validate_java_args(*java_path, *text));
}

}  // namespace

void register_java_commands(CommandTable& table) {
  table.add("list_installed_java_runtimes", Kind::sync, list_installed_java_runtimes);
  table.add("verify_java_runtimes", Kind::async, verify_java_runtimes);
  table.add("reinstall_java_runtimes", Kind::async, reinstall_java_runtimes);
  table.add("detect_java_runtimes", Kind::async, detect_java_runtimes);
  table.add("validate_java_args", Kind::async, validate_java_args);
}

}  // namespace commands
