#include "services/auth/ely/authlib_injector.hpp"

#include "app/paths.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::ely {
namespace {

namespace fs = std::filesystem;

// The stored file when it is a usable jar within the size limit; the read stops at the limit
// whatever size the file had when it was looked at.
bool stored_jar_usable(const fs::path& path) {
  const auto bytes = infra::file_text::read_bytes(path, infra::file_text::File::agent_jar);
  return bytes && is_jar(*bytes);
}

}  // namespace

std::expected<fs::path, std::string> ensure_authlib_injector() {
  const fs::path data = TRY(app::paths::launcher_data_dir());
  const fs::path folder = data / "authlib";
  const fs::path path = folder / "authlib-injector.jar";
  std::error_code ec;
  if (fs::exists(path, ec)) {
    if (stored_jar_usable(path)) return path;
    fs::remove(path, ec);  // a broken copy is fetched again; a failure here shows at the write
  }
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  const std::string bytes = TRY(download_authlib_injector_jar_bytes(http_client()));
  if (!is_jar(bytes))
    return std::unexpected(std::string("Скачанный файл не является корректным JAR."));
  TRY(infra::fs_atomic::replace_whole(path, bytes));
  return path;
}

}  // namespace services::auth::ely
