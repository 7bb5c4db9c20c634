#pragma once
// The body of a failed response, kept for its message. It is capped so that a server cannot
// make the launcher hold an endless error page in memory.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace services::game::runtime::downloads {

inline constexpr std::string_view BODY_UNAVAILABLE = "<тело ответа недоступно>";

class StatusBody {
 public:
  static constexpr std::size_t LIMIT = 1 << 20;
  void append(std::span<const char> chunk);
  // The bytes as UTF-8 text, ill-formed sequences replaced.
  std::string text() const;

 private:
  std::string bytes_;
};

// "HTTP 404 Not Found для {url}: {body}".
std::string status_message(int status, std::string_view url, std::string_view body);

}  // namespace services::game::runtime::downloads
