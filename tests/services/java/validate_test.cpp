/*
 * Checks the review that sorts typed JVM arguments into warnings, errors and kept tokens, and the
 * trial run that starts a Java with what was kept. Two levels of failure stay apart: a Java that
 * cannot be started gives an error result, while a refused flag, a non-zero exit or a timeout
 * gives a result whose ok is false. Some cases run the real Java and match its version line, so
 * they need an OpenJDK 17; the others use shell scripts to fix the output exactly.
 */
#include "services/java/validate.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/temp_dir.hpp"
#include "services/java/test_java.hpp"

namespace {

using namespace services::java::validate;
using java_tests::real_java;
using java_tests::write_script;
using Strings = std::vector<std::string>;

const std::string EXPERIMENTAL =
    "Флаг \"-XX:+UnlockExperimentalVMOptions\" является экспериментальным и может вызывать "
    "нестабильность JVM.";
const std::string HUGE_HEAP =
    "Указан очень большой Xmx (более 64ГБ). Убедитесь, что это соответствует объёму вашей ОЗУ.";

std::string refused(const std::string& flag) {
  return "Флаг \"" + flag + "\" не может быть использован по соображениям безопасности.";
}

// The heap bound itself passes: 64 GB is 64 * 1024 = 65536 MB, so `-Xmx64G` is quiet and
// `-Xmx65537M` warns. A size that is not a number, as in `-Xmxlots`, is left for Java to judge.
// Flag names compare with case.
TEST(JavaArgsReview, RulesPerToken) {
  struct Case {
    const char* token;
    Strings warnings;
    Strings errors;
    bool kept;
  } cases[] = {
      {"-agentlib:jdwp=transport=dt_socket",
       {},
       {refused("-agentlib:jdwp=transport=dt_socket")},
       false},
      {"-agentpath:/x.so", {}, {refused("-agentpath:/x.so")}, false},
      {"-Xrunhprof", {}, {refused("-Xrunhprof")}, false},
      {"-Xdebug", {}, {refused("-Xdebug")}, false},
      {"-XX:+DisableAttachMechanism", {}, {refused("-XX:+DisableAttachMechanism")}, false},
      {"-XX:+disableattachmechanism", {}, {}, true},
      {"-XX:+UnlockExperimentalVMOptions", {EXPERIMENTAL}, {}, true},
      {"-Xmx64G", {}, {}, true},
      {"-Xmx65G", {HUGE_HEAP}, {}, true},
      {"-Xmx65537M", {HUGE_HEAP}, {}, true},
      {"-Xmxlots", {}, {}, true},
      {"-Dx=1", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const TokenReview r = review_java_args(c.token);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.errors, c.errors);
    // A warning does not drop a token; a refused one leaves kept empty.
    EXPECT_EQ(r.kept, c.kept ? Strings{c.token} : Strings{});
  }
  // The em space U+2003 separates tokens just as a space, tab or newline does.
  EXPECT_EQ(review_java_args(" \t-Da=1\u2003 -Db=2\n").kept, (Strings{"-Da=1", "-Db=2"}));
}

TEST(JavaArgsValidation, RealJavaWithoutArgumentsIsOk) {
  auto r = validate_java_args(real_java(), " \t ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ok);
  EXPECT_TRUE(r->warnings.empty());
  EXPECT_TRUE(r->errors.empty());
  EXPECT_NE(r->output.find("VM settings"), std::string::npos) << r->output;
  EXPECT_NE(r->output.find("openjdk version \"17"), std::string::npos) << r->output;
}

TEST(JavaArgsValidation, ARefusedFlagFailsEvenWhenTheRunSucceeds) {
  // The refused token is taken out before the run and the other still goes to Java. The refusal is
  // the single error, so the process itself exited with 0 and ok is false because of the review
  // alone.
  auto r = validate_java_args(real_java(),
                              "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y "
                              "-XX:+UnlockExperimentalVMOptions");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->ok);  // suspend=y would have hung the trial run had the flag gone through
  EXPECT_EQ(r->errors, Strings{refused("-agentlib:jdwp=transport=dt_socket,server=y,suspend=y")});
  EXPECT_EQ(r->warnings, Strings{EXPERIMENTAL});
}

TEST(JavaArgsValidation, AFlagJavaRejectsEndsWithTheExitError) {
  // The warning comes from the review and the error from the exit code, so a failed run keeps what
  // the review found.
  auto r = validate_java_args(real_java(), "-XX:+UnlockExperimentalVMOptions -XX:+NoSuchFlagAtAll");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->warnings, Strings{EXPERIMENTAL});
  EXPECT_EQ(r->errors, Strings{"Команда Java завершилась с кодом: 1"});
  EXPECT_NE(r->output.find("NoSuchFlagAtAll"), std::string::npos) << r->output;
}

// Typed as the settings screen's placeholder shows: one option a line, a note on a line of its
// own. The note's words would reach Java as a main class named "#".
TEST(JavaArgsValidation, CommentLinesDoNotReachTheRealJava) {
  auto r = validate_java_args(real_java(), "-XX:+UseG1GC\n# low pause collector\n-Dbar.mark=1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ok) << r->output;
  EXPECT_TRUE(r->errors.empty());
  EXPECT_EQ(r->output.find("main class"), std::string::npos) << r->output;
}

TEST(JavaArgsValidation, OutputJoinsBothStreamsAndTheArgumentsArePassed) {
  fakes::TempDir dir;
  write_script(dir / "java", "echo \"out $*\"\necho err >&2\n");
  auto r = validate_java_args((dir / "java").string(), "-Dz=1");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ok);
  // The blank line is the join: stdout ends with the newline of its echo, one more newline
  // follows, then comes stderr.
  EXPECT_EQ(r->output, "out -XshowSettings:vm -Dz=1 -version\n\nerr\n");
}

TEST(JavaArgsValidation, BlankJavaPathUsesTheSearchPath) {
  fakes::TempDir dir;
  write_script(dir / "java", "echo from-path\n");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string saved_path = std::getenv("PATH");
  setenv("PATH", dir.path().c_str(), 1);
  for (std::optional<std::string> path :
       {std::optional<std::string>{}, std::optional<std::string>{""},
        std::optional<std::string>{"  "}}) {
    auto r = validate_java_args(path, "");
    ASSERT_TRUE(r) << r.error();
    // With nothing on stderr no joining newline is added.
    EXPECT_EQ(r->output, "from-path\n");
  }
  setenv("PATH", saved_path.c_str(), 1);
}

TEST(JavaArgsValidation, MissingJavaFailsTheCommand) {
  auto r = validate_java_args("/no/such/java", "-Dx=1");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось запустить Java для проверки: ")) << r.error();
}

TEST(JavaArgsValidation, AHangingTrialRunIsStoppedAndReported) {
  fakes::TempDir dir;
  // exec puts sleep in the place of the shell, so stopping the started process leaves no child
  // holding the output pipe open. The line echoed before the stop must still be reported.
  write_script(dir / "java", "echo started\nexec /bin/sleep 60\n");
  auto r = validate_java_args((dir / "java").string(), "", std::chrono::milliseconds(1000));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->errors, Strings{"Команда Java не завершилась за 1 с и была остановлена"});
  EXPECT_EQ(r->output, "started\n");
}

}  // namespace
