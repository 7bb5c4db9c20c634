/*
 * Checks that split_jvm_options turns typed text into a list of options. A line whose first
 * non-blank character is a hash yields nothing, and the other lines are cut at runs of blanks.
 */
#include "services/java/option_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using services::java::option_text::split_jvm_options;
using Views = std::vector<std::string_view>;

TEST(JvmOptionText, LinesWhoseFirstNonBlankIsAHashAreLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    Views options;
  } cases[] = {
      {"the placeholder's form",
       "-XX:+UseG1GC\n# low pause collector\n-Dbar.mark=1",
       {"-XX:+UseG1GC", "-Dbar.mark=1"}},
      {"indented note, CRLF lines", "-Da=1\r\n \t# note -Dno=1\r\n-Db=2\r\n", {"-Da=1", "-Db=2"}},
      {"a Unicode blank before the mark", "\u2003#note\n-Dz=1", {"-Dz=1"}},
      {"a hash past a line's start is an option's",
       "-Dx=a#b -Dy=1 #tail",
       {"-Dx=a#b", "-Dy=1", "#tail"}},
      {"several a line, blank lines between",
       "\n-Da=1  -Db=2\n\n\t-Dc=3",
       {"-Da=1", "-Db=2", "-Dc=3"}},
      {"notes only", "#a\n  #b\n", {}},
  };
  // In `-Dx=a#b -Dy=1 #tail` no hash opens the line, so `#tail` comes out as a third option.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_jvm_options(c.text), c.options);
  }
}

}  // namespace
