#include "services/game/runtime/downloads/status_body.hpp"

#include <algorithm>

#include "infra/http.hpp"
#include "infra/utf8.hpp"

namespace services::game::runtime::downloads {

void StatusBody::append(std::span<const char> chunk) {
  const std::size_t room = LIMIT - std::min(LIMIT, bytes_.size());
  bytes_.append(chunk.data(), std::min(room, chunk.size()));
}

std::string StatusBody::text() const { return infra::utf8::to_lossy(bytes_); }

std::string status_message(int status, std::string_view url, std::string_view body) {
  std::string m = "HTTP " + infra::http::status_text(status) + " для ";
  m += url;
  m += ": ";
  m += body;
  return m;
}

}  // namespace services::game::runtime::downloads
