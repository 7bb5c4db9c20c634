#include "services/auth/ely/authlib_injector.hpp"

#include <fstream>
#include <iterator>

#include "app/paths.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::ely {
namespace {

namespace fs = std::filesystem;

// The stored file when it is a usable jar within the size limit.
bool stored_jar_usable(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size > AUTHLIB_MAX_BYTES) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return in.good() || in.eof() ? is_jar(bytes) : false;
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
