#include "services/game/runtime/launch_prep/lwjgl_fallback.hpp"

#include "infra/fill.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "platform/host.hpp"
#include "services/game/console.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/launch_prep/library_check.hpp"
#include "services/game/runtime/launch_prep/release_version.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;
using infra::fill;

std::expected<fs::path, std::string> ensure_jar(const infra::http::Client& client,
                                                const fs::path& libraries_dir,
                                                const std::string& relative,
                                                downloads::DownloadProgress& progress) {
  const fs::path file = libraries_dir / relative;
  if (keep_present_file(file, std::nullopt)) return file;
  TRY(download_for_launch(client, artifact_url({}, relative), file, std::nullopt, 0, progress));
  return file;
}

}  // namespace

bool classpath_has_lwjgl_glfw(const std::vector<fs::path>& entries) {
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().native();
    if (infra::utf8::is_valid(name) && name.size() >= 11 && name.starts_with("lwjgl-glfw-"))
      return true;
  }
  return false;
}

std::expected<void, std::string> ensure_lwjgl_fallback_for_modern_versions(
    app::EventSink& app, ClasspathBuilder& classpath, const fs::path& libraries_dir,
    std::string_view base_id) {
  if (!is_release_1_17_or_newer(base_id) || classpath_has_lwjgl_glfw(classpath.entries()))
    return {};
  const std::string_view classifier = platform::host().natives_classifier;
  const std::string version(LWJGL_FALLBACK_VERSION);
  console::log_to_console(app, fill("[Launch] LWJGL fallback активирован для {}: докачка {} ({})",
                                    base_id, version, classifier));
  const infra::http::Client client = infra::http::http_client_for_binary_download();
  downloads::DownloadProgress progress(std::string(base_id), 0, downloads::emit_to(app));
  for (std::string_view m : LWJGL_FALLBACK_MODULES) {
    const std::string module(m);
    const std::string folder = "org/lwjgl/" + module + "/" + version + "/";
    auto jar =
        TRY(ensure_jar(client, libraries_dir, folder + module + "-" + version + ".jar", progress));
    classpath.place_key_only(jar);
    TRY(ensure_jar(client, libraries_dir,
                   folder + module + "-" + version + "-" + std::string(classifier) + ".jar",
                   progress));
  }
  return {};
}

}  // namespace services::game::runtime::launch_prep
