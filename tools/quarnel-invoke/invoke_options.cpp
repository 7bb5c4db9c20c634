#include "invoke_options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "json/record.hpp"

namespace quarnel_invoke {
namespace {

std::expected<std::chrono::milliseconds, std::string> parse_seconds(const std::string& text) {
  double seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0)
    return std::unexpected("--timeout needs a number of seconds, not `" + text + "`");
  return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

}  // namespace

std::expected<InvokeOptions, std::string> parse_invoke_options(
    std::span<const std::string> arguments) {
  InvokeOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    auto value_of = [&](std::string_view option) -> std::expected<std::string, std::string> {
      const std::string prefix = std::string(option) + "=";
      if (a.starts_with(prefix)) return a.substr(prefix.size());
      if (i + 1 >= arguments.size()) return std::unexpected(std::string(option) + " needs a value");
      return arguments[++i];
    };
    if (a == "--wait-event" || a.starts_with("--wait-event=")) {
      auto v = value_of("--wait-event");
      if (!v) return std::unexpected(v.error());
      options.wait_event = *v;
    } else if (a == "--timeout" || a.starts_with("--timeout=")) {
      auto v = value_of("--timeout");
      if (!v) return std::unexpected(v.error());
      auto t = parse_seconds(*v);
      if (!t) return std::unexpected(t.error());
      options.timeout = *t;
    } else if (a == "--cancel-on-line" || a.starts_with("--cancel-on-line=")) {
      auto v = value_of("--cancel-on-line");
      if (!v) return std::unexpected(v.error());
      options.cancel_on_line = *v;
    } else if (a == "--show-secrets") {
      options.secrets = Secrets::shown;
    } else if (a.starts_with("--")) {
      return std::unexpected("unknown option " + a + "\n" + usage);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 2) return std::unexpected(usage);
  options.command = positional[0];
  if (positional.size() == 2) {
    auto args = json::parse_value(positional[1]);
    if (!args) return std::unexpected("JSON-ARGS: " + args.error());
    if (!args->is_object()) return std::unexpected("JSON-ARGS must be a JSON object");
    options.args = std::move(*args);
  }
  return options;
}

}  // namespace quarnel_invoke
