#pragma once
// A failed request to an account service, and whether the service was only out of reach: no
// connection, a time-out, or its own trouble (a 5xx answer, 408, 429). Such a failure says
// nothing of the sign-in, which may well still be good; any other (a refusal of the token, an
// answer that cannot be read, a store that cannot be written) may. Code that wants only the
// text takes it as the message string it converts to.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace services::auth {

struct ServiceFailure {
  std::string message;
  bool out_of_reach = false;

  ServiceFailure(std::string text, bool unreachable = false)
      : message(std::move(text)), out_of_reach(unreachable) {}
  ServiceFailure(const char* text) : message(text) {}
  operator const std::string&() const { return message; }

  friend bool operator==(const ServiceFailure& failure, std::string_view text) {
    return failure.message == text;
  }
  friend std::ostream& operator<<(std::ostream& out, const ServiceFailure& failure) {
    return out << failure.message;
  }
};

// Whether an answer with this status says the service could not deal with the request now.
inline bool out_of_reach_status(int status) {
  return status >= 500 || status == 408 || status == 429;
}

// A request that got no answer: the HTTP client's message.
inline ServiceFailure unanswered(std::string message) { return {std::move(message), true}; }

// A failed answer of `status` with its message.
inline ServiceFailure failed_answer(int status, std::string message) {
  return {std::move(message), out_of_reach_status(status)};
}

}  // namespace services::auth
