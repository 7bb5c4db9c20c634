/*
 * Checks the text written for records, both indented and compact, and that it can be read back.
 * Shape holds a nested list, a map, optional members and both floating-point widths, and sample()
 * fills it for the indented and round-trip tests. The exact output is compared, so a change in
 * spacing, order or number form fails here.
 */
#include <gtest/gtest.h>

#include "json/record.hpp"

namespace {

struct Point {
  std::int32_t x = 0;
  std::optional<std::string> label;
  static constexpr std::string_view json_name = "Point";
  static constexpr auto json_fields() {
    return std::tuple{::json::field("x", &Point::x), ::json::field("label", &Point::label)};
  }
};

// The two optional strings differ on purpose: an empty note is written as null, while an empty
// hidden leaves out its key altogether.
struct Shape {
  std::string zeta;
  std::vector<Point> points;
  std::map<std::string, std::uint64_t> sizes;
  std::optional<std::string> note;
  std::optional<std::string> hidden;
  float percent = 0;
  double ratio = 0;
  static constexpr std::string_view json_name = "Shape";
  static constexpr auto json_fields() {
    return std::tuple{::json::field("zeta", &Shape::zeta),          ::json::field("points", &Shape::points),
                      ::json::defaulted("sizes", &Shape::sizes),    ::json::field("note", &Shape::note),
                      ::json::omitted_if_none("hidden", &Shape::hidden),
                      ::json::defaulted("percent", &Shape::percent), ::json::defaulted("ratio", &Shape::ratio)};
  }
};

Shape sample() {
  Shape s;
  s.zeta = "é\"\n";
  s.points = {{1, "a"}, {-2, std::nullopt}};
  // Given out of order; std::map sorts the keys, so "a" is written first.
  s.sizes = {{"b", 2}, {"a", 1}};
  // A float must be written with the digits its own width needs, 33.333332. Widened to double
  // first, it would show a longer tail.
  s.percent = 100.0f / 3.0f;
  s.ratio = 1.0;
  return s;
}

// Members follow json_fields, not the alphabet, so zeta comes first. The ratio of 1.0 keeps its
// ".0" and so stays a floating-point number in the text.
TEST(JsonWriter, PrettyKeepsDeclarationOrderAndWritesNull) {
  EXPECT_EQ(::json::write_pretty(sample()),
            "{\n"
            "  \"zeta\": \"é\\\"\\n\",\n"
            "  \"points\": [\n"
            "    {\n"
            "      \"x\": 1,\n"
            "      \"label\": \"a\"\n"
            "    },\n"
            "    {\n"
            "      \"x\": -2,\n"
            "      \"label\": null\n"
            "    }\n"
            "  ],\n"
            "  \"sizes\": {\n"
            "    \"a\": 1,\n"
            "    \"b\": 2\n"
            "  },\n"
            "  \"note\": null,\n"
            "  \"percent\": 33.333332,\n"
            "  \"ratio\": 1.0\n"
            "}");
}

TEST(JsonWriter, CompactHasNoWhiteSpaceAndEmptyContainers) {
  Shape s;
  // Set here so that the key appears; the indented test covers the unset case.
  s.hidden = "h";
  EXPECT_EQ(::json::write_compact(s),
            R"({"zeta":"","points":[],"sizes":{},"note":null,"hidden":"h","percent":0.0,"ratio":0.0})");
}

TEST(JsonWriter, WrittenFormReadsBackEqual) {
  auto text = ::json::write_pretty(sample());
  auto back = ::json::read<Shape>(text);
  ASSERT_TRUE(back) << back.error();
  // Shape has no equality operator, so the two records are compared through their written text.
  EXPECT_EQ(::json::write_pretty(*back), text);
}

}  // namespace
