/*
 * Checks how the Java settings record is read and written, and how the records meant for the page
 * are written. Reading fills absent keys with defaults but keeps an explicit null where the field
 * is optional, and writing puts such a null back.
 */
#include "models/java.hpp"

#include <gtest/gtest.h>

namespace {

using models::java::JavaSettings;
using models::java::read_java_settings;

TEST(JavaSettingsRecord, DefaultsAndPrettyForm) {
  EXPECT_EQ(models::java::write_java_settings_pretty(JavaSettings{}), R"({
  "use_custom_jvm_args": false,
  "java_path": null,
  "xms": null,
  "xmx": null,
  "jvm_args": null,
  "preset": "balanced",
  "prefer_ipv6_network": false
})");
}

// An absent preset and a null one differ: the first reads as "balanced", the second as no value,
// which the writer then gives back as null.
TEST(JavaSettingsRecord, MissingPresetIsBalancedButNullStaysNull) {
  auto only_xmx = read_java_settings(R"({"xmx": "6G", "unknown": 1})");
  // The message is evaluated only when the assertion fails, so error() is never called on a
  // successful result.
  ASSERT_TRUE(only_xmx) << only_xmx.error();
  JavaSettings expected;
  expected.xmx = "6G";
  EXPECT_EQ(*only_xmx, expected);

  auto null_preset = read_java_settings(R"({"preset": null})");
  ASSERT_TRUE(null_preset) << null_preset.error();
  EXPECT_EQ(null_preset->preset, std::nullopt);
  EXPECT_NE(models::java::write_java_settings_pretty(*null_preset).find(R"("preset": null)"),
            std::string::npos);
}

TEST(JavaSettingsRecord, NullOrWrongTypeForNonOptionalKeyIsInvalid) {
  // The rows are a null boolean, text for a boolean, a number for text and a repeated key. The
  // last fails although both of its values are valid.
  for (const char* text : {R"({"use_custom_jvm_args": null})", R"({"prefer_ipv6_network": "no"})",
                           R"({"xms": 2})", R"({"xms": "1G", "xms": "2G"})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_java_settings(text));
  }
}

TEST(JavaRecordsForThePage, WriteCompactInDeclarationOrder) {
  // The braces fill the fields by position, so declaration order decides both the values here and
  // the keys in the text.
  EXPECT_EQ(::json::write_compact(models::java::JavaRuntimeInfo{"/usr/bin/java", "17.0.2", "PATH"}),
            R"({"path":"/usr/bin/java","version":"17.0.2","source":"PATH"})");
  EXPECT_EQ(::json::write_compact(models::java::JavaArgsValidationResult{true, {"w"}, {}, "ok"}),
            R"({"ok":true,"warnings":["w"],"errors":[],"output":"ok"})");
  EXPECT_EQ(::json::write_compact(models::java::JavaIntegrityCheckResult{false, 10, 1, 2, 3}),
            R"({"is_ok":false,"checked_files":10,"missing_files":1,"corrupted_files":2,)"
            R"("runtimes_checked":3})");
}

}  // namespace
