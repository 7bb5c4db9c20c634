/*
 * Runs a GET by streaming the body straight into the response being built and adds the head once
 * the transfer ends. When it breaks off, the partial body is dropped but a head that had arrived
 * travels in the failure, where arrived_status finds its status.
 */
#include "services/curseforge/http_fetch.hpp"

#include <span>

namespace services::curseforge {
namespace {

// Holds only a reference, so the string must outlive the transfer. It accepts each chunk and sets
// no size bound.
class WholeBodyOfFetch final : public infra::http::BodySink {
 public:
  explicit WholeBodyOfFetch(std::string& body) : body_(body) {}
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    body_.append(chunk.data(), chunk.size());
    return {};
  }

 private:
  std::string& body_;
};

}  // namespace

std::expected<infra::http::Response, FetchFailure> fetch_whole(const infra::http::Client& client,
                                                               std::string url,
                                                               infra::http::Headers headers,
                                                               const std::atomic<bool>* cancel) {
  infra::http::Response response;
  WholeBodyOfFetch sink(response.body);
  infra::http::Request request{.method = infra::http::Method::get,
                               .url = std::move(url),
                               .headers = std::move(headers),
                               .cancel = cancel};
  auto head = client.stream(request, sink);
  if (!head)
    return std::unexpected(
        FetchFailure{.head = std::move(head.error().head),
                     .cancelled = head.error().kind == infra::http::FailureKind::cancelled,
                     .message = std::move(head.error().message)});
  // Assigning through the base class replaces the head alone; the body, which the sink has already
  // filled, stays as it is.
  static_cast<infra::http::ResponseHead&>(response) = std::move(*head);
  return response;
}

int arrived_status(const std::expected<infra::http::Response, FetchFailure>& fetched) {
  if (fetched) return fetched->status;
  return fetched.error().head ? fetched.error().head->status : 0;
}

}  // namespace services::curseforge
