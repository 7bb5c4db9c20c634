/*
 * Sends a list of file hashes to Modrinth as one JSON POST and returns the versions it answers
 * with, keyed by hash. Both public functions go through the same request, which reports a failure
 * as a step plus a detail and leaves the wording open. A second stage joins that detail to the
 * message head the caller chose for the step, so the two wordings differ without a second copy of
 * the request code.
 */
#include "services/modrinth/version_files.hpp"

#include "services/modrinth/client.hpp"

namespace services::modrinth::version_files {
namespace {

// How far a lookup got before it failed; it selects which message head is used.
enum class LookupStep { transport, status, parse };

struct LookupFailure {
  LookupStep step;
  std::string detail;
};

// The one request both wordings share; each caller words the failure itself.
std::expected<VersionsByHash, LookupFailure> send_lookup(const infra::http::Client& client,
                                                         std::string_view path,
                                                         const VersionFilesRequest& request) {
  // The path is appended after a slash, so callers pass it without a leading one.
  infra::http::Request http{.method = infra::http::Method::post,
                            .url = client::modrinth_api_base() + "/" + std::string(path),
                            .headers = {{"user-agent", client::modrinth_user_agent()},
                                        {"content-type", "application/json"}},
                            .body = json::write_compact(request)};
  auto response = client.send(http, infra::body_bounds::Whole::document, "Ответ Modrinth");
  if (!response)
    return std::unexpected(LookupFailure{LookupStep::transport, response.error().message});
  // The status is checked before parsing, so an error page is reported by its HTTP status and not
  // as malformed JSON.
  if (!response->success())
    return std::unexpected(
        LookupFailure{LookupStep::status, infra::http::status_text(response->status)});
  auto parsed = json::read<VersionsByHash>(response->body);
  if (!parsed) return std::unexpected(LookupFailure{LookupStep::parse, parsed.error()});
  return std::move(*parsed);
}

// The three message heads of one wording, each followed by the failure's detail.
struct Wording {
  // Each head ends with its own separator, because the detail is appended directly: "X: Modrinth
  // HTTP " and "404 Not Found" make one message.
  std::string transport;
  std::string status;
  std::string parse;
};

// Takes the answer by value so that the map can be moved out instead of copied.
std::expected<VersionsByHash, std::string> worded(
    std::expected<VersionsByHash, LookupFailure> answer, const Wording& wording) {
  if (answer) return std::move(*answer);
  const LookupFailure& failure = answer.error();
  // Any step other than transport and status takes the parse head, so a new step needs its own
  // branch here.
  const std::string& head = failure.step == LookupStep::transport ? wording.transport
                            : failure.step == LookupStep::status  ? wording.status
                                                                  : wording.parse;
  return std::unexpected(head + failure.detail);
}

}  // namespace

std::expected<VersionsByHash, std::string> post_version_files_map(
    const infra::http::Client& client, std::string_view path, std::string_view label,
    const VersionFilesRequest& request) {
  const std::string head(label);
  return worded(send_lookup(client, path, request),
                {head + ": сеть: ", head + ": Modrinth HTTP ", head + ": ошибка разбора JSON: "});
}

std::expected<VersionsByHash, std::string> identify_files_by_sha1(
    const infra::http::Client& client, const std::vector<std::string>& sha1_hashes) {
  if (sha1_hashes.empty()) return VersionsByHash{};
  // Naming only the hashes keeps the algorithm at "sha1" and leaves both optional lists out of the
  // body. The list goes out as a single request and is not split here, so keeping to
  // HASHES_PER_REQUEST is up to the caller.
  return worded(send_lookup(client, "version_files", {.hashes = sha1_hashes}),
                {"Modrinth version_files: сеть: ", "Modrinth version_files: HTTP ",
                 "Modrinth version_files: JSON: "});
}

}  // namespace services::modrinth::version_files
