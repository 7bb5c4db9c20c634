#pragma once
// A response's body kept whole in memory up to a bound; a failed answer's body is kept in part,
// for its message.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "infra/http.hpp"

namespace infra::http {

// The body of a failed response, kept for its message. It is capped so that a server cannot
// make the launcher hold an endless error page in memory.
class StatusBody {
 public:
  static constexpr std::size_t LIMIT = 1 << 20;
  void append(std::span<const char> chunk);
  // The bytes as UTF-8 text, ill-formed sequences replaced.
  std::string text() const;

 private:
  std::string bytes_;
};

// A successful answer's body past `max_bytes` is refused as it arrives (at once when its length
// says so): the transfer ends as a `sink` failure and `too_large_body()` tells why.
class BoundedBody final : public BodySink {
 public:
  explicit BoundedBody(std::uint64_t max_bytes) : max_bytes_(max_bytes) {}

  std::expected<void, std::string> on_head(const ResponseHead& head) override;
  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override;

  bool too_large_body() const { return too_large_; }
  std::string sha1() const;
  // The bytes as UTF-8 text, ill-formed sequences replaced.
  std::string body() const;
  // The bytes as they came.
  std::string take_bytes() { return std::move(body_); }
  std::string status_body() const { return status_body_.text(); }

 private:
  std::unexpected<std::string> too_large();

  std::uint64_t max_bytes_;
  bool too_large_ = false;
  bool success_ = false;
  std::string body_;
  StatusBody status_body_;
};

}  // namespace infra::http
