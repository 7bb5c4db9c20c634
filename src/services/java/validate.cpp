/*
 * Judges custom JVM options in two stages. The rules sort the tokens into errors, warnings and a
 * kept list, and then the chosen Java is started once with the kept tokens to see whether it
 * accepts them. The findings of both stages end up in one result, so a refused token makes the
 * result not ok even when the trial run succeeds.
 */
#include "services/java/validate.hpp"

#include "infra/utf8.hpp"
#include "platform/run_program.hpp"
#include "services/java/memory.hpp"
#include "services/java/option_text.hpp"

namespace services::java::validate {
namespace {

bool is_refused(std::string_view token) {
  // These are matched as prefixes because a value follows them in the same token, as in
  // "-agentlib:jdwp=...".
  for (std::string_view prefix : {"-agentlib:", "-agentpath:", "-Xrun", "-Xdebug"})
    if (token.starts_with(prefix)) return true;
  return token == "-XX:+DisableAttachMechanism";
}

bool is_experimental(std::string_view token) {
  return token == "-XX:+AggressiveOpts" || token == "-XX:+UnlockExperimentalVMOptions";
}

bool is_huge_heap(std::string_view token) {
  if (!token.starts_with("-Xmx")) return false;
  const auto mb = services::java::memory::parse_memory_spec_to_mb(token.substr(4));
  // The comparison is strict and in MiB: "-Xmx64g" reads as 65536 and passes quietly, while
  // "-Xmx65g" reads as 66560 and gives the warning. A size that cannot be read gives no warning
  // here and is left to the trial run.
  return mb && *mb > 65536;
}

std::string exit_text(const platform::ExitStatus& status) {
  if (status.code) return std::to_string(*status.code);
  if (status.signal) return "сигнал " + std::to_string(*status.signal);
  return "неизвестно";
}

}  // namespace

TokenReview review_java_args(std::string_view args) {
  TokenReview review;
  for (std::string_view token : option_text::split_jvm_options(args)) {
    const std::string t(token);
    if (is_refused(t)) {
      review.errors.push_back("Флаг \"" + t +
                              "\" не может быть использован по соображениям безопасности.");
      // Skipping the rest keeps a refused token out of the kept list, so the trial run never gets
      // it.
      continue;
    }
    if (is_experimental(t))
      review.warnings.push_back(
          "Флаг \"" + t + "\" является экспериментальным и может вызывать нестабильность JVM.");
    if (is_huge_heap(t))
      review.warnings.push_back(
          "Указан очень большой Xmx (более 64ГБ). Убедитесь, что это соответствует объёму вашей "
          "ОЗУ.");
    // Tokens that only drew a warning are kept too.
    review.kept.push_back(t);
  }
  return review;
}

std::expected<JavaArgsValidationResult, std::string> validate_java_args(
    const std::optional<std::string>& java_path, std::string_view args,
    std::chrono::milliseconds time_limit) {
  const std::string java =
      java_path && !infra::utf8::is_blank(*java_path) ? *java_path : std::string("java");
  TokenReview review = review_java_args(args);

  // The launcher stops reading options at "-version", so the user's options go before it or
  // the JVM would never see (nor reject) them.
  std::vector<std::string> argv{"-XshowSettings:vm"};
  argv.insert(argv.end(), review.kept.begin(), review.kept.end());
  argv.push_back("-version");
  auto run = platform::run_program(java, argv, time_limit);
  if (!run) return std::unexpected("Не удалось запустить Java для проверки: " + run.error());

  JavaArgsValidationResult result;
  result.output = infra::utf8::to_lossy(run->standard_output);
  // Java prints its version and its complaints about options to standard error, so both streams
  // are joined, with a line break only when the first one has text.
  if (!run->standard_error.empty()) {
    if (!result.output.empty()) result.output += '\n';
    result.output += infra::utf8::to_lossy(run->standard_error);
  }
  result.warnings = std::move(review.warnings);
  result.errors = std::move(review.errors);
  // A timeout is tested before the exit status, so a run that was stopped is reported as such and
  // not by its exit code.
  if (run->timed_out) {
    result.errors.push_back("Команда Java не завершилась за " +
                            std::to_string(time_limit.count() / 1000) + " с и была остановлена");
    result.ok = false;
  } else if (!run->status.success()) {
    result.errors.push_back("Команда Java завершилась с кодом: " + exit_text(run->status));
    result.ok = false;
  } else {
    result.ok = result.errors.empty();
  }
  return result;
}

}  // namespace services::java::validate
