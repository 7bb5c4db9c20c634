#pragma once
// The wording of a failed response's status and body in the engine's messages.
#include <string>
#include <string_view>

namespace services::game::runtime::downloads {

inline constexpr std::string_view BODY_UNAVAILABLE = "<тело ответа недоступно>";

// "HTTP 404 Not Found для {url}: {body}", the body as a short excerpt of its text.
std::string status_message(int status, std::string_view url, std::string_view body);

}  // namespace services::game::runtime::downloads
