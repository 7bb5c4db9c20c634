/*
 * Checks reading JSON text straight into records that describe their own fields through
 * json_fields. Inner and Sample supply the field kinds, and a table of short documents pins down
 * which input is refused and the exact error text with its line and column. Further tests look at
 * the values read, the nesting limit and the memory a large read takes.
 */
#include <gtest/gtest.h>

#include "fakes/peak_memory.hpp"
#include "json/record.hpp"

namespace {

// The json_name is what errors show, as in "expected struct Inner".
struct Inner {
  std::string name;
  static constexpr std::string_view json_name = "Inner";
  static constexpr auto json_fields() { return std::tuple{::json::field("name", &Inner::name)}; }
};

// Covers each way a field can be absent. A plain field such as id or size is required unless its
// type is optional, as level and inner are. A defaulted field may be left out and keeps its
// initial value, but a null for it is refused, as the flag case shows.
struct Sample {
  std::string id;
  std::uint32_t size = 0;
  std::optional<std::int32_t> level;
  bool flag = true;
  std::vector<std::string> tags;
  std::map<std::string, std::string> objects;
  std::optional<Inner> inner;
  // Holds a value of any shape as a JSON document instead of a typed member.
  nlohmann::json held;
  float ratio = 0;
  static constexpr std::string_view json_name = "Sample";
  static constexpr auto json_fields() {
    return std::tuple{
        ::json::field("id", &Sample::id),          ::json::field("size", &Sample::size),
        ::json::field("level", &Sample::level),    ::json::defaulted("flag", &Sample::flag),
        ::json::defaulted("tags", &Sample::tags),  ::json::defaulted("objects", &Sample::objects),
        ::json::field("inner", &Sample::inner),    ::json::defaulted("held", &Sample::held),
        ::json::defaulted("ratio", &Sample::ratio)};
  }
};

struct ReaderCase {
  const char* name;
  std::string text;
  std::string error;  // empty: the read succeeds
};

TEST(JsonReader, RefusesAndAcceptsByTheRules) {
  const ReaderCase cases[] = {
      {"minimal", R"({"id":"a","size":1})", ""},
      {"unknown keys skipped whole", R"({"id":"a","x":{"deep":[1,{"y":null}]},"size":1})", ""},
      {"optional null", R"({"id":"a","size":1,"level":null,"inner":null})", ""},
      {"missing field", R"({"id":"a"})", "missing field `size` at line 1 column 9"},
      {"missing field before blank close", "{\"size\":1\n}",
       "missing field `id` at line 2 column 0"},
      {"duplicate field", R"({"id":"a","id":"b","size":1})",
       "duplicate field `id` at line 1 column 14"},
      {"null in defaulted", R"({"id":"a","size":1,"flag":null})",
       "invalid type: null, expected a boolean at line 1 column 30"},
      {"fraction in integer", R"({"id":"a","size":8192.5})",
       "invalid type: floating point `8192.5`, expected u32 at line 1 column 23"},
      {"exponent in integer", R"({"id":"a","size":8e3})",
       "invalid type: floating point `8000.0`, expected u32 at line 1 column 20"},
      {"negative into unsigned", R"({"id":"a","size":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {"too large for u32", R"({"id":"a","size":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
      {"string for integer", R"({"id":"a","size":"1"})",
       "invalid type: string \"1\", expected u32 at line 1 column 20"},
      {"map for string", R"({"id":{},"size":1})",
       "invalid type: map, expected a string at line 1 column 6"},
      {"string for list", R"({"id":"a","size":1,"tags":"x"})",
       "invalid type: string \"x\", expected a sequence at line 1 column 29"},
      {"list for record", R"({"id":"a","size":1,"inner":[]})",
       "invalid type: sequence, expected struct Inner at line 1 column 27"},
      {"nested missing", R"({"id":"a","size":1,"inner":{}})",
       "missing field `name` at line 1 column 28"},
      {"top level not a record", R"([1])",
       "invalid type: sequence, expected struct Sample at line 1 column 0"},
      {"trailing characters", R"({"id":"a","size":1} x)",
       "trailing characters at line 1 column 21"},
      {"byte-order mark", "\xEF\xBB\xBF{\"id\":\"a\",\"size\":1}",
       "expected value at line 1 column 1"},
      {"empty document", "", "EOF while parsing a value at line 1 column 0"},
      {"unterminated object", R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
      {"trailing comma", R"({"id":"a","size":1,})", "trailing comma at line 1 column 20"},
      {"invalid utf-8", "{\"id\":\"\xFF\",\"size\":1}",
       "invalid unicode code point at line 1 column 8"},
      {"control character", "{\"id\":\"a\nb\",\"size\":1}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"leading zero", R"({"id":"a","size":01})", "invalid number at line 1 column 19"},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ::json::read<Sample>(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      // Stops here on a success, since a result that holds a value has no error to compare.
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

// Each field gets a value at an edge of its type or one that needs conversion, with no field at
// fault.
TEST(JsonReader, ValuesAsRead) {
  auto r = ::json::read<Sample>(
      R"({"id":"\u00e9\ud83d\ude00","size":4294967295,"level":-7,"tags":["a","b"],)"
      R"("objects":{"k":"1","k":"2"},"inner":{"name":"n"},"held":{"b":1,"a":[true,null],"b":2},"ratio":2})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->id, "\xC3\xA9\xF0\x9F\x98\x80");
  // The largest u32; one more is refused in the table above.
  EXPECT_EQ(r->size, 4294967295u);
  EXPECT_EQ(r->level, -7);
  EXPECT_TRUE(r->flag);  // absent: the default stays
  EXPECT_EQ(r->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r->objects.at("k"), "2");  // a map field's repeated key: the last wins
  ASSERT_TRUE(r->inner);
  EXPECT_EQ(r->inner->name, "n");
  // The held document also takes the last of a repeated key, and dumps its keys sorted.
  EXPECT_EQ(r->held.dump(), R"({"a":[true,null],"b":2})");
  // An integer is accepted for a float field, while a fraction for an integer field is not.
  EXPECT_FLOAT_EQ(r->ratio, 2.0f);
}

TEST(JsonReader, PositionsCountLinesAndColumns) {
  auto r = ::json::read<Sample>("{\n  \"id\": \"a\",\n  \"size\": true\n}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid type: boolean `true`, expected u32 at line 3 column 14");
}

TEST(JsonReader, DeepNestingIsRefusedNotACrash) {
  // The error comes at column 129 of 100,000 open brackets, so the reader gives up long before the
  // nesting could use up the stack.
  std::string deep(100000, '[');
  auto r = ::json::parse_value(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 129");
}

// A record is filled as its text is read: reading many small values costs what the records hold,
// a small multiple of the text, where a document built whole first cost some hundred bytes a
// value.
TEST(JsonReader, ReadingCostsABoundedMultipleOfTheText) {
  constexpr int ITEMS = 500'000;
  std::string text = "[";
  // The text comes to 6,500,001 bytes: 13 for each item with its comma, one comma fewer, and the
  // two outer brackets.
  for (int i = 0; i < ITEMS; ++i) text += i == 0 ? R"({"name":"a"})" : R"(,{"name":"a"})";
  text += "]";
  // Made after the text is complete, so that building the text comes before the measured part.
  const fakes::PeakMemory peak;
  auto items = ::json::read<std::vector<Inner>>(text);
  // Recorded before the assertions, so the figure is in the report even when one of them fails.
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), static_cast<std::size_t>(ITEMS));
  // The limit is about 52 million bytes, or 104 for each item. That leaves room for the vector to
  // hold its old and new storage at once while it grows.
  EXPECT_LT(peak.growth(), 8 * text.size());
}

}  // namespace
