#include "platform/diagnostics.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <streambuf>
#include <vector>

#include "platform/percent_encoding.hpp"

namespace platform::diagnostics {
namespace {

// The stdio buffer of the routed stream: a line longer than this is written in parts.
constexpr std::size_t LINE_BUFFER_BYTES = 64 * 1024;

struct LongerFirst {
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  }
};

// The forms a secret takes in a line: as it is, percent-encoded (a URL's query or a form), and
// with "/" escaped as some JSON writers do.
std::vector<std::string> forms_of(std::string_view value) {
  std::vector<std::string> forms{std::string(value)};
  if (std::string encoded = percent_encode(value); encoded != value)
    forms.push_back(std::move(encoded));
  std::string escaped;
  for (const char c : value) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  if (escaped != value) forms.push_back(std::move(escaped));
  return forms;
}

class Registry {
 public:
  void keep(std::string_view value) {
    std::lock_guard guard(mutex_);
    if (const auto it = std::ranges::find(kept_, value); it != kept_.end()) {
      // Kept again: the last to be forgotten now.
      std::string again = std::move(*it);
      kept_.erase(it);
      kept_.push_back(std::move(again));
      return;
    }
    if (kept_.size() >= MAX_SECRETS) {
      for (const auto& form : forms_of(kept_.front())) forms_.erase(forms_.find(form));
      kept_.pop_front();
    }
    kept_.emplace_back(value);
    for (auto& form : forms_of(value)) forms_.insert(std::move(form));
  }

  std::string mask(std::string_view text) const {
    std::string out(text);
    std::lock_guard guard(mutex_);
    for (const auto& form : forms_) {
      for (auto at = out.find(form); at != std::string::npos; at = out.find(form, at + MASK.size()))
        out.replace(at, form.size(), MASK);
    }
    return out;
  }

  void clear() {
    std::lock_guard guard(mutex_);
    kept_.clear();
    forms_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> kept_;  // oldest first
  std::multiset<std::string, LongerFirst> forms_;
};

Registry& registry() {
  static Registry r;
  return r;
}

void keep_texts_in(const nlohmann::json& value) {
  if (value.is_string()) {
    keep_secret(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (const auto& member : value) keep_texts_in(member);
  }
}

ssize_t write_routed(void*, const char* data, std::size_t size) {
  write(std::string_view(data, size));
  return static_cast<ssize_t>(size);
}

// std::cerr and std::clog over the routed C stream, so the two kinds of writers share its line
// buffer and keep their order.
class RoutedBuffer final : public std::streambuf {
 public:
  explicit RoutedBuffer(FILE* to) : to_(to) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(traits_type::to_char_type(c), to_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), to_));
  }
  int sync() override { return std::fflush(to_) == 0 ? 0 : -1; }

 private:
  FILE* to_;
};

}  // namespace

void keep_secret(std::string_view value) {
  if (value.size() >= MIN_SECRET_BYTES) registry().keep(value);
}

void keep_secret_text(std::string_view text) {
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object())
    keep_texts_in(parsed);
  else
    keep_secret(text);
}

std::string masked(std::string_view text) { return registry().mask(text); }

void write(std::string_view text) {
  const std::string out = masked(text);
  std::string_view rest(out);
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: the line is lost, as an unwritable stderr's is
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void route_standard_error() {
  static std::once_flag once;
  std::call_once(once, [] {
    FILE* routed = ::fopencookie(
        nullptr, "w", {.read = nullptr, .write = &write_routed, .seek = nullptr, .close = nullptr});
    if (!routed) return;
    std::setvbuf(routed, nullptr, _IOLBF, LINE_BUFFER_BYTES);
    std::fflush(stderr);
    stderr = routed;
    static RoutedBuffer buffer(routed);
    std::cerr.flush();
    std::clog.flush();
    std::cerr.rdbuf(&buffer);
    std::clog.rdbuf(&buffer);
    // A line is gathered whole in the stream's buffer before it is masked and written.
    std::cerr.unsetf(std::ios::unitbuf);
  });
}

void forget_secrets_for_tests() { registry().clear(); }

}  // namespace platform::diagnostics
