// The export's resolution against the Modrinth API: one client for all batches.
#include "infra/http.hpp"
#include "services/export/modrinth_resolve.hpp"
#include "services/modrinth/version_files.hpp"

namespace services::build_export {

ModrinthResolution resolve_modrinth_entries(const std::vector<CollectedFile>& files,
                                            app::EventSink* events) {
  std::optional<infra::http::Client> client;
  const VersionFilesLookup lookup = [&](const std::vector<std::string>& hashes) {
    if (!client) client.emplace(infra::http::http_client());
    return modrinth::version_files::identify_files_by_sha1(*client, hashes);
  };
  return resolve_modrinth_entries(files, events, lookup);
}

}  // namespace services::build_export
