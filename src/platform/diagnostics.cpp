#include "platform/diagnostics.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <streambuf>
#include <utility>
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
      for (const auto& form : forms_of(kept_.front())) {
        auto& forms = starting_with(form);
        forms.erase(forms.find(form));
      }
      kept_.pop_front();
    }
    kept_.emplace_back(value);
    for (auto& form : forms_of(value)) starting_with(form).insert(std::move(form));
  }

  // Masks `text` from its start, in one pass so that no mask is looked into again (a short
  // secret may be part of the mask's own word): at each place the longest form found there.
  // Stops at the first place from `limit` on that no found form covers, and tells where.
  std::pair<std::string, std::size_t> mask_until(std::string_view text, std::size_t limit) const {
    std::string out;
    out.reserve(text.size());
    std::lock_guard guard(mutex_);
    std::size_t at = 0;
    while (at < limit) {
      const std::string* found = nullptr;
      for (const auto& form : by_first_[static_cast<unsigned char>(text[at])]) {
        if (text.substr(at).starts_with(form)) {
          found = &form;
          break;
        }
      }
      if (found) {
        out += MASK;
        at += found->size();
      } else {
        out += text[at++];
      }
    }
    return {std::move(out), at};
  }

  // The longest end of `text` that a form begins with and goes on past: a secret that the next
  // piece of the line may complete.
  std::size_t unfinished_tail(std::string_view text) const {
    std::lock_guard guard(mutex_);
    std::size_t longest = 0;
    for (const auto& forms : by_first_)
      if (!forms.empty()) longest = std::max(longest, forms.begin()->size());
    for (std::size_t size = std::min(text.size(), longest); size > 0; --size) {
      const std::string_view tail = text.substr(text.size() - size);
      for (const auto& form : by_first_[static_cast<unsigned char>(tail.front())])
        if (form.size() > size && form.starts_with(tail)) return size;
    }
    return 0;
  }

  void clear() {
    std::lock_guard guard(mutex_);
    kept_.clear();
    for (auto& forms : by_first_) forms.clear();
  }

 private:
  std::multiset<std::string, LongerFirst>& starting_with(const std::string& form) {
    return by_first_[static_cast<unsigned char>(form.front())];
  }

  mutable std::mutex mutex_;
  std::deque<std::string> kept_;  // oldest first
  // The forms of every kept secret by their first byte, longest first.
  std::array<std::multiset<std::string, LongerFirst>, 256> by_first_;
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

void write_raw(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: the line is lost, as an unwritable stderr's is
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// What the routed stream wrote last that may be the start of a secret: its line buffer cuts a
// long line into pieces anywhere, so the end of a piece waits for the piece that follows.
struct HeldTail {
  std::mutex mutex;
  std::string text;
};

HeldTail& held_tail() {
  static HeldTail held;
  return held;
}

ssize_t write_routed(void*, const char* data, std::size_t size) {
  HeldTail& held = held_tail();
  std::lock_guard guard(held.mutex);
  const std::string text = std::exchange(held.text, {}) + std::string(data, size);
  const std::size_t keep = text.ends_with('\n') ? 0 : registry().unfinished_tail(text);
  auto [out, used] = registry().mask_until(text, text.size() - keep);
  held.text = text.substr(used);
  write_raw(out);
  return static_cast<ssize_t>(size);
}

// At the program's end a held start of a secret is masked rather than lost without a trace.
void write_held_tail() {
  std::fflush(stderr);
  HeldTail& held = held_tail();
  std::lock_guard guard(held.mutex);
  if (!std::exchange(held.text, {}).empty()) write_raw(MASK);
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
  if (!value.empty()) registry().keep(value);
}

void keep_secret_text(std::string_view text) {
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object())
    keep_texts_in(parsed);
  else
    keep_secret(text);
}

std::string masked(std::string_view text) { return registry().mask_until(text, text.size()).first; }

void write(std::string_view text) { write_raw(masked(text)); }

void route_standard_error() {
  static std::once_flag once;
  std::call_once(once, [] {
    FILE* routed = ::fopencookie(
        nullptr, "w", {.read = nullptr, .write = &write_routed, .seek = nullptr, .close = nullptr});
    if (!routed) return;
    std::setvbuf(routed, nullptr, _IOLBF, LINE_BUFFER_BYTES);
    // Built before the handler is registered, so that they are destroyed after it has run.
    held_tail();
    registry();
    std::atexit(write_held_tail);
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
