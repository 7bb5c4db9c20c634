// File-dialog filters from the page: extensions become glob patterns, "*" matches every name.
#include "shell/dialog_filters.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(DialogFilters, ExtensionsBecomePatternsAndStarStaysAllFiles) {
  using Patterns = std::vector<std::string>;
  // Patterns keep the order of the page's list, and entries that are not strings are skipped:
  // "png", 1, null, "*" gives "*.png" and "*". A missing list, a list of the wrong type or a
  // filter that is not an object gives no patterns rather than an error.
  const struct {
    const char* filter;
    Patterns patterns;
  } cases[] = {
      {R"({"name":"Java","extensions":["exe","jar"]})", {"*.exe", "*.jar"}},
      {R"({"name":"All files","extensions":["*"]})", {"*"}},
      {R"({"name":"Mixed","extensions":["png",1,null,"*"]})", {"*.png", "*"}},
      {R"({"name":"None"})", {}},
      {R"({"name":"Bad","extensions":"jar"})", {}},
      {R"("jar")", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(shell::dialog_filters::filter_patterns(nlohmann::json::parse(c.filter)), c.patterns);
  }
}

}  // namespace
