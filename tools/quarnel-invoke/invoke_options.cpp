/*
 * Turns the argument list into InvokeOptions or the message of the first thing wrong with it. One
 * pass over the arguments handles options and sets plain words aside, and the checks on how these
 * combine come after the loop, since options and words may stand in any order. The small parsers
 * at the top each turn one value into its final type.
 */
#include "invoke_options.hpp"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

#include "infra/try.hpp"
#include "json/record.hpp"

namespace quarnel_invoke {
namespace {

std::expected<std::chrono::milliseconds, std::string> parse_seconds(const std::string& text) {
  double seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The end check refuses trailing text such as "5s", and the finite check refuses "inf" and
  // "nan", which from_chars accepts. "1.5" gives 1500 ms, and "0.0004" rounds to 0.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0)
    return std::unexpected("--timeout needs a number of seconds, not `" + text + "`");
  return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

std::expected<nlohmann::json, std::string> parse_args(const std::string& text) {
  auto args = json::parse_value(text);
  if (!args) return std::unexpected("JSON-ARGS: " + args.error());
  if (!args->is_object()) return std::unexpected(std::string("JSON-ARGS must be a JSON object"));
  return std::move(*args);
}

// LABEL=TEXT: the label ends at the first "=", so the text may hold any.
std::expected<CancelOnLine, std::string> parse_job_cancel(const std::string& value) {
  const auto split = value.find('=');
  // An empty label is refused, but an empty text is not. "a=b=c" gives the label "a" and the text
  // "b=c".
  if (split == std::string::npos || split == 0)
    return std::unexpected("--cancel-job-on-line needs LABEL=TEXT, not `" + value + "`");
  return CancelOnLine{value.substr(split + 1), value.substr(0, split)};
}

}  // namespace

std::expected<InvokeOptions, std::string> parse_invoke_options(
    std::span<const std::string> arguments) {
  InvokeOptions options;
  std::vector<std::string> positional;
  std::set<std::string> labels;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Takes "--timeout=5" from the argument itself, or "--timeout 5" from the next one, whatever
    // that looks like. The second form moves i forward, so call this once per option; `a` stays
    // bound to the option.
    auto value_of = [&](std::string_view option) -> std::expected<std::string, std::string> {
      const std::string prefix = std::string(option) + "=";
      if (a.starts_with(prefix)) return a.substr(prefix.size());
      if (i + 1 >= arguments.size()) return std::unexpected(std::string(option) + " needs a value");
      return arguments[++i];
    };
    auto is = [&](std::string_view option) {
      return a == option || a.starts_with(std::string(option) + "=");
    };
    if (is("--wait-event")) {
      options.wait_event = TRY(value_of("--wait-event"));
    } else if (is("--timeout")) {
      options.timeout = TRY(parse_seconds(TRY(value_of("--timeout"))));
    } else if (is("--cancel-on-line")) {
      options.cancels.push_back({TRY(value_of("--cancel-on-line")), std::nullopt});
    } else if (is("--cancel-job-on-line")) {
      options.cancels.push_back(TRY(parse_job_cancel(TRY(value_of("--cancel-job-on-line")))));
    } else if (a == "--run") {
      // Three arguments must follow: with --run at index 0, a list of 4 passes and one of 3 fails.
      if (i + 3 >= arguments.size())
        return std::unexpected(std::string("--run needs LABEL NAME JSON-ARGS"));
      LabelledCommand run{arguments[i + 1], arguments[i + 2], TRY(parse_args(arguments[i + 3]))};
      i += 3;
      // Labels must differ because they name the answer lines and, by default, the jobs.
      if (!labels.insert(run.label).second)
        return std::unexpected("--run: the label `" + run.label + "` is given twice");
      if (!run.args.contains("jobId")) run.args["jobId"] = run.label;
      options.several.push_back(std::move(run));
    } else if (a == "--show-secrets") {
      options.secrets = Secrets::shown;
    } else if (a.starts_with("--")) {
      // Must stay after the known options, as it catches whatever else starts with "--", "--run=x"
      // included.
      return std::unexpected("unknown option " + a + "\n" + usage);
    } else {
      positional.push_back(a);
    }
  }
  if (!options.several.empty()) {
    if (!positional.empty())
      return std::unexpected("NAME [JSON-ARGS] and --run do not go together\n" +
                             std::string(usage));
    return options;
  }
  if (positional.empty() || positional.size() > 2) return std::unexpected(usage);
  options.command = positional[0];
  // Without JSON-ARGS, the arguments stay the empty object set by default.
  if (positional.size() == 2) options.args = TRY(parse_args(positional[1]));
  return options;
}

}  // namespace quarnel_invoke
