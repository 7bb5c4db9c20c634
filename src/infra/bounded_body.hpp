#pragma once
// A response's body kept whole in memory up to the bound of its kind; a failed answer's body is
// kept in part, for its message.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "infra/body_bounds.hpp"
#include "infra/http.hpp"

namespace infra::http {

// The body of a failed response, kept for its message. It is capped so that a server cannot
// make the launcher hold an endless error page in memory; a sink that holds one stops reading
// once it is full (BodySink::has_enough).
class StatusBody {
 public:
  static constexpr std::size_t LIMIT = body_bounds::MAX_STATUS_BODY_BYTES;
  void append(std::span<const char> chunk);
  bool full() const { return bytes_.size() >= LIMIT; }
  // The bytes as UTF-8 text, ill-formed sequences replaced.
  std::string text() const;

 private:
  std::string bytes_;
};

// A successful answer's body past the bound of its kind is refused as it arrives (at once when
// its length says so): the transfer ends as a `sink` failure and `too_large_body()` tells why.
// A failed answer's body is read only as far as StatusBody keeps it.
class BoundedBody final : public BodySink {
 public:
  explicit BoundedBody(body_bounds::Whole kind) : max_bytes_(body_bounds::max_bytes(kind)) {}

  std::expected<void, std::string> on_head(const ResponseHead& head) override;
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override;
  bool has_enough() const override { return !success_ && status_body_.full(); }

  std::uint64_t bound() const { return max_bytes_; }
  bool too_large_body() const { return too_large_; }
  // The bytes as they came.
  std::string take_bytes() { return std::move(body_); }
  std::string status_body() const { return status_body_.text(); }

 private:
  std::unexpected<std::string> too_large();
  void make_room(std::size_t needed);

  std::uint64_t max_bytes_;
  bool too_large_ = false;
  bool success_ = false;
  std::optional<std::uint64_t> announced_;
  std::string body_;
  StatusBody status_body_;
};

}  // namespace infra::http
