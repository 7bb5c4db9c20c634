/*
 * Escapes text for HTML in a single pass, so the ampersands of entities it writes are not escaped
 * again: "a<b" becomes "a&lt;b".
 */
#include "services/auth/html_escape.hpp"

namespace services::auth {

std::string html_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace services::auth
