/*
 * Builds the one-line text for a failed HTTP response from its status, its address and an excerpt
 * of its body.
 */
#include "services/game/runtime/downloads/status_body.hpp"

#include "infra/http.hpp"
#include "infra/text.hpp"

namespace services::game::runtime::downloads {

std::string status_message(int status, std::string_view url, std::string_view body) {
  std::string m = "HTTP " + infra::http::status_text(status) + " для ";
  m += url;
  m += ": ";
  m += infra::text::excerpt(body);
  return m;
}

}  // namespace services::game::runtime::downloads
