#pragma once
// A small document's body kept whole in memory up to a bound; a failed answer's body is kept
// (capped) for its message.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>

#include "infra/http.hpp"
#include "services/game/runtime/downloads/status_body.hpp"

namespace services::game::runtime::downloads {

class TextSink final : public infra::http::BodySink {
 public:
  explicit TextSink(std::uint64_t max_bytes) : max_bytes_(max_bytes) {}

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override;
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

}  // namespace services::game::runtime::downloads
