// The export's Modrinth lookup: version_files by SHA-1, one batch per request.
#include <nlohmann/json.hpp>

#include "infra/http.hpp"
#include "services/export/modrinth_resolve.hpp"
#include "services/modrinth/client.hpp"

namespace services::build_export {

ModrinthResolution resolve_modrinth_entries(const std::vector<CollectedFile>& files,
                                            app::EventSink* events) {
  std::optional<infra::http::Client> client;
  const VersionFilesLookup lookup =
      [&](const std::vector<std::string>& hashes) -> std::expected<VersionMap, std::string> {
    if (!client) client.emplace(infra::http::http_client());
    const nlohmann::ordered_json body = {{"hashes", hashes}, {"algorithm", "sha1"}};
    constexpr std::string_view label = "Modrinth version_files";
    auto answer = modrinth::client::modrinth_send(
        *client,
        {.method = infra::http::Method::post,
         .url = modrinth::client::modrinth_api_base() + "/version_files",
         .headers = {{"Content-Type", "application/json"}},
         .body = body.dump()},
        label);
    if (!answer) return std::unexpected(std::move(answer.error()));
    return modrinth::client::modrinth_parse<VersionMap>(*answer, label);
  };
  return resolve_modrinth_entries(files, events, lookup);
}

}  // namespace services::build_export
