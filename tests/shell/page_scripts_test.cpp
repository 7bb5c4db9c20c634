/*
 * Checks the scripts the shell runs in its pages, mostly by comparing their text. Values from
 * outside, such as event payloads, reply texts, labels and addresses, end up inside JavaScript
 * source, so the tests feed in quotes, line separators and broken bytes and look for the escaped
 * form. The rest covers which addresses count as application pages and how invoke keys are made
 * and compared.
 */
#include "shell/page_scripts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace shell::page_scripts;

TEST(ShellPageScripts, OnlyApplicationPagesGetTheBridge) {
  EXPECT_TRUE(is_app_page_uri("quarnel://localhost/index.html"));
  EXPECT_TRUE(is_app_page_uri("quarnel://localhost/index.html?view=game-console"));
  EXPECT_TRUE(is_app_page_uri("quarnel://localhost"));
  // The host has to match to its end; comparing just the beginning of the address would let this
  // one through.
  EXPECT_FALSE(is_app_page_uri("quarnel://localhost.evil.example/index.html"));
  EXPECT_FALSE(is_app_page_uri("quarnel://other/index.html"));
  EXPECT_FALSE(is_app_page_uri("https://localhost/index.html"));
  EXPECT_FALSE(is_app_page_uri("file:///tmp/x.html"));
  EXPECT_FALSE(is_app_page_uri(""));
}

TEST(ShellPageScripts, EventsCarryOnlyJson) {
  EXPECT_FALSE(event_script("bad name", "{}"));
  EXPECT_FALSE(event_script("x\");alert(1);(\"", "{}"));
  EXPECT_FALSE(event_script("", "{}"));
  EXPECT_FALSE(event_script("ok", "alert(1)"));
  // Valid JSON followed by more text is refused too, as the rest would run as code.
  EXPECT_FALSE(event_script("ok", "{} ; alert(1)"));

  // The keys come out in the order they went in, z before a, so the payload must not pass through
  // a type that sorts them.
  auto script = event_script("mrpack-open-request", R"({"path":"/a/b\u2028.mrpack","z":1,"a":2})");
  ASSERT_TRUE(script);
  EXPECT_EQ(
      *script,
      "window.__QUARNEL__ && window.__QUARNEL__.events.dispatchEvent(new CustomEvent("
      "\"mrpack-open-request\", { detail: {\"path\":\"/a/b\\u2028.mrpack\",\"z\":1,\"a\":2} }));");
}

// The answer of a call reaches the page as a script: its text stays one JSON string whatever it
// holds (quotes, a closing script tag, U+2028, bytes that are not UTF-8).
TEST(ShellPageScripts, AnswersCarryTheReplyTextAsOneString) {
  EXPECT_EQ(answer_script("c1-a", R"({"ok":true,"value":"x\"</script>)"
                                  "\xe2\x80\xa8"
                                  R"("})"),
            "window.__QUARNEL__ && window.__QUARNEL__.answers.dispatchEvent(new CustomEvent("
            "\"answer\", { detail: {\"id\":\"c1-a\",\"reply\":"
            "\"{\\\"ok\\\":true,\\\"value\\\":\\\"x\\\\\\\"</script>\\u2028\\\"}\"} }));");
  // The byte 0xff is not UTF-8 and is replaced by U+FFFD instead of making the call fail.
  EXPECT_NE(answer_script("c", "\xff{}").find(R"("reply":"\ufffd{}")"), std::string::npos);
  EXPECT_NE(init_script("main", "k", false).find("answers: new EventTarget()"), std::string::npos);
}

TEST(ShellPageScripts, InitScriptQuotesItsValues) {
  const std::string script = init_script("main\"x", "k1", true);
  EXPECT_NE(script.find("label: \"main\\\"x\""), std::string::npos);
  EXPECT_NE(script.find("invokeKey: \"k1\""), std::string::npos);
  EXPECT_NE(script.find("automation: true"), std::string::npos);
  EXPECT_NE(init_script("main", "k", false).find("automation: false"), std::string::npos);
}

TEST(ShellPageScripts, InitScriptGivesThePageItsServiceAddressesAsTheyAreNow) {
  unsetenv("QUARNEL_MODRINTH_SITE_URL");
  // Set before the script is built and removed right after, as the environment is shared by the
  // whole process. The trailing slash is dropped from the address, and the quote and U+2028 are
  // escaped.
  setenv("QUARNEL_MODRINTH_API_URL", "http://127.0.0.1:9/\"x\u2028/", 1);
  const std::string script = init_script("main", "k", false);
  unsetenv("QUARNEL_MODRINTH_API_URL");
  EXPECT_NE(script.find(R"("modrinthApi":"http://127.0.0.1:9/\"x\u2028")"), std::string::npos)
      << script;
  EXPECT_NE(script.find(R"("modrinthSite":"https://modrinth.com")"), std::string::npos);
  EXPECT_NE(script.find(R"("curseforgeSite":"https://www.curseforge.com")"), std::string::npos);
  EXPECT_NE(script.find(R"("elySkins":"https://skinsystem.ely.by")"), std::string::npos);
  EXPECT_NE(script.find(R"("skinRender":"https://visage.surgeplay.com")"), std::string::npos);
  EXPECT_NE(script.find(R"("newsFeed":"https://raw.githubusercontent.com/quarnel/news/main")"),
            std::string::npos);
  EXPECT_NE(script.find(R"("newsMirror":"https://cdn.jsdelivr.net/gh/quarnel/news@main")"),
            std::string::npos);
}

TEST(ShellPageScripts, InvokeKeysAreRandomAndComparedWhole) {
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    const auto key = new_invoke_key();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The set drops duplicates, so 20 entries at the end mean that no key came twice.
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 20u);
  EXPECT_TRUE(keys_equal("abc", "abc"));
  EXPECT_FALSE(keys_equal("abc", "abd"));
  // A shorter key that matches as far as it goes is still unequal.
  EXPECT_FALSE(keys_equal("abc", "ab"));
  EXPECT_FALSE(keys_equal("", "a"));
}

}  // namespace
