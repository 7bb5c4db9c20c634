#include "infra/bounded_body.hpp"

#include <algorithm>

#include "infra/utf8.hpp"

namespace infra::http {
namespace {

// What a Content-Length is trusted with before any byte has come: more is reserved only as bytes
// come, so a length that promises megabytes and brings a few costs no more than those.
constexpr std::size_t FIRST_RESERVE = 64 * 1024;

}  // namespace

void StatusBody::append(std::span<const char> chunk) {
  const std::size_t room = LIMIT - std::min(LIMIT, bytes_.size());
  bytes_.append(chunk.data(), std::min(room, chunk.size()));
}

std::string StatusBody::text() const { return infra::utf8::to_lossy(bytes_); }

std::expected<void, std::string> BoundedBody::on_head(const ResponseHead& head) {
  success_ = head.success();
  if (!success_) return {};
  if (head.content_length.value_or(0) > max_bytes_) return too_large();
  announced_ = head.content_length;
  if (announced_)
    body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*announced_, FIRST_RESERVE)));
  return {};
}

std::expected<void, std::string> BoundedBody::on_chunk(std::span<const char> chunk) {
  if (!success_) {
    status_body_.append(chunk);
    return {};
  }
  if (body_.size() + chunk.size() > max_bytes_) return too_large();
  make_room(body_.size() + chunk.size());
  body_.append(chunk.data(), chunk.size());
  return {};
}

// Doubles, but never past an announced length that still holds the body, so a truthful length
// ends with the body in one block of its size.
void BoundedBody::make_room(std::size_t needed) {
  if (needed <= body_.capacity()) return;
  std::uint64_t room = std::max<std::uint64_t>(needed, 2 * std::uint64_t{body_.capacity()});
  if (announced_ && *announced_ >= needed) room = std::min(room, *announced_);
  body_.reserve(static_cast<std::size_t>(std::min(room, max_bytes_)));
}

std::unexpected<std::string> BoundedBody::too_large() {
  too_large_ = true;
  return std::unexpected(std::string("body too large"));
}

}  // namespace infra::http
