#include "infra/bounded_body.hpp"

#include <algorithm>

#include "infra/sha1.hpp"
#include "infra/utf8.hpp"

namespace infra::http {

void StatusBody::append(std::span<const char> chunk) {
  const std::size_t room = LIMIT - std::min(LIMIT, bytes_.size());
  bytes_.append(chunk.data(), std::min(room, chunk.size()));
}

std::string StatusBody::text() const { return infra::utf8::to_lossy(bytes_); }

std::expected<void, std::string> BoundedBody::on_head(const ResponseHead& head) {
  success_ = head.success();
  if (success_ && head.content_length.value_or(0) > max_bytes_) return too_large();
  // Read whole, so the announced size is taken at once rather than grown into.
  if (success_ && head.content_length) body_.reserve(*head.content_length);
  return {};
}

std::expected<void, std::string> BoundedBody::on_chunk(std::span<const char> chunk) {
  if (!success_) {
    status_body_.append(chunk);
    return {};
  }
  if (body_.size() + chunk.size() > max_bytes_) return too_large();
  body_.append(chunk.data(), chunk.size());
  return {};
}

std::string BoundedBody::sha1() const { return infra::sha1::hex_of(body_); }
std::string BoundedBody::body() const { return infra::utf8::to_lossy(body_); }

std::unexpected<std::string> BoundedBody::too_large() {
  too_large_ = true;
  return std::unexpected(std::string("body too large"));
}

}  // namespace infra::http
