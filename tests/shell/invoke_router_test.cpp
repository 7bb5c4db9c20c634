/*
 * Drives an InvokeRouter with raw JSON messages and compares the one reply each of them gets. A
 * message carries a key, a command and arguments; the route helper hands it to the router with the
 * expected key and blocks until the reply callback has run, even on another thread. The fixture
 * registers one plugin operation and one handler for the app's own commands, and both leave a
 * trace in vectors, so a test can tell a refused call from one that reached a handler. The last
 * tests call the message parser directly, without a router.
 */
#include "shell/invoke_router.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace {

using nlohmann::json;
using shell::CallResult;
using shell::InvokeRouter;

// Leaves out the call id, which the parser accepts; the text differs from a page's message only by
// what the test passes in.
std::string message(const std::string& key, const std::string& cmd, json args = json::object()) {
  return json{{"key", key}, {"cmd", cmd}, {"args", std::move(args)}}.dump();
}

// Routes one message and waits for its one answer, as the page would.
json route(const InvokeRouter& router, const std::string& label, const std::string& text) {
  std::promise<std::string> answer;
  int answers = 0;
  // The callback captures locals by reference, which holds because the function waits below until
  // the answer has come. The count goes up before set_value, so the thread released by get() sees
  // it even when the reply was made elsewhere.
  router.route(label, "right-key", text, [&](CallResult result) {
    ++answers;
    answer.set_value(shell::encode_reply(result));
  });
  // There is no time limit here, so a command that never replies hangs the test instead of failing
  // it.
  auto reply = json::parse(answer.get_future().get());
  EXPECT_EQ(answers, 1);
  return reply;
}

json failure(const std::string& text) { return json{{"ok", false}, {"error", text}}; }

class InvokeRouterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records the window label, not the operation name, so plugin_calls tells which window got
    // through. The leading :: in ::json::Document is needed because plain json names the nlohmann
    // type in this namespace.
    router.add_plugin("plugin:window|minimize", [this](shell::PluginCall call, shell::Reply reply) {
      plugin_calls.push_back(call.label);
      reply(::json::Document(nullptr));
    });
    // The return value tells the router whether the name was known: true means the reply has been
    // or will be given, false makes the router answer "not found" itself.
    router.set_app_commands([this](std::string name, json args, shell::Reply reply) {
      if (name == "get_settings") {
        reply(::json::Document{{"ram_mb", 4096}});
        return true;
      }
      if (name == "echo_later") {
        // Replies after the handler has returned true, from a thread of its own. It takes its own
        // copy of the arguments and owns the reply, since the handler's locals are gone by then.
        // The arguments go back as dumped text, so the value is a JSON string and not an object.
        std::thread([args, reply = std::move(reply)]() mutable {
          reply(::json::Document(args.dump()));
        }).detach();
        return true;
      }
      // Thrown before anything is recorded or replied; the router turns it into the error "throws
      // failed: boom".
      if (name == "throws") throw std::runtime_error("boom");
      app_misses.push_back(name);
      return false;
    });
  }
  InvokeRouter router;
  std::vector<std::string> plugin_calls;
  std::vector<std::string> app_misses;
};

TEST_F(InvokeRouterFixture, AnswersCommandsAndMissingNames) {
  EXPECT_EQ(route(router, "main", message("right-key", "get_settings")),
            (json{{"ok", true}, {"value", {{"ram_mb", 4096}}}}));
  EXPECT_EQ(route(router, "game-console", message("right-key", "echo_later", {{"profileId", "p"}})),
            (json{{"ok", true}, {"value", R"({"profileId":"p"})"}}));
  EXPECT_EQ(route(router, "main", message("right-key", "Launch_game")),
            failure("Command Launch_game not found"));
  // The known commands return before the push_back, so just the unknown name is listed, with its
  // capital letter kept.
  EXPECT_EQ(app_misses, std::vector<std::string>{"Launch_game"});
  EXPECT_EQ(route(router, "main", message("right-key", "throws")), failure("throws failed: boom"));
}

TEST_F(InvokeRouterFixture, TheInvokeKeyIsCheckedOnEveryCall) {
  EXPECT_EQ(route(router, "main", message("wrong-key", "get_settings")),
            failure("invalid invoke key"));
  // This operation is granted to "main" and has a plugin, so the empty key alone is what stops it.
  EXPECT_EQ(route(router, "main", message("", "plugin:window|minimize")),
            failure("invalid invoke key"));
  // An absent key is reported as a malformed message, a wrong or empty one as an invalid key.
  EXPECT_EQ(route(router, "main", R"({"cmd":"get_settings"})"),
            failure("invalid invoke message: no invoke key"));
  EXPECT_TRUE(plugin_calls.empty());
  EXPECT_TRUE(app_misses.empty());
}

TEST_F(InvokeRouterFixture, FrameworkOperationsPassThePermissionsFirst) {
  EXPECT_EQ(route(router, "main", message("right-key", "plugin:window|minimize")),
            (json{{"ok", true}, {"value", nullptr}}));
  // No plugin offers hide either, yet the answer is "not allowed" and not "not found": the
  // permission check comes before the lookup.
  EXPECT_EQ(route(router, "main", message("right-key", "plugin:window|hide")),
            failure("Command plugin:window|hide not allowed by ACL"));
  EXPECT_EQ(route(router, "popup", message("right-key", "plugin:window|minimize")),
            failure("Command plugin:window|minimize not allowed by ACL"));
  // Granted, but no plugin offers it.
  EXPECT_EQ(route(router, "main", message("right-key", "plugin:updater|check")),
            failure("Command plugin:updater|check not found"));
  // One entry from two minimize calls: the one from "popup" was refused before the plugin ran.
  EXPECT_EQ(plugin_calls, std::vector<std::string>{"main"});
  // A plugin name without a plugin is not passed on to the app's handler, which would have
  // recorded it as a miss.
  EXPECT_TRUE(app_misses.empty());
}

TEST(ShellInvokeMessages, MalformedMessagesAreRefused) {
  EXPECT_FALSE(shell::parse_invoke_message("not json"));
  EXPECT_FALSE(shell::parse_invoke_message("[]"));
  EXPECT_FALSE(shell::parse_invoke_message(R"({"key":"k","cmd":7})"));
  EXPECT_FALSE(shell::parse_invoke_message(R"({"key":"k","cmd":"x","args":[1]})"));
  // A null args counts as no arguments and becomes an empty object, while the list above is
  // refused. The missing id becomes an empty string.
  auto ok = shell::parse_invoke_message(R"({"key":"k","cmd":"x","args":null})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->args, json::object());
  EXPECT_EQ(ok->id, "");
}

// The call id names the answer the page waits for; it goes back inside a script, so only a short
// plain name is taken.
TEST(ShellInvokeMessages, TheCallIdIsAShortPlainName) {
  // Takes any JSON value, so that ids of the wrong type can be tried as well.
  const auto with_id = [](const json& id) {
    return shell::parse_invoke_message(json{{"id", id}, {"key", "k"}, {"cmd", "x"}}.dump());
  };
  const std::string longest(shell::MAX_CALL_ID_BYTES, 'a');
  for (const std::string& id : {std::string("0f3a-1_z"), longest}) {
    SCOPED_TRACE(id);
    auto parsed = with_id(id);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->id, id);
  }
  // One byte over the limit, empty, a quote, a blank, a letter outside ASCII, then a number and
  // null. An id left out is accepted, but one that is present has to be valid, even if it is empty
  // or null.
  for (const json& id : {json(longest + "a"), json(""), json("a\"b"), json("a b"), json("\u00e9"),
                         json(7), json(nullptr)}) {
    SCOPED_TRACE(id.dump());
    auto parsed = with_id(id);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(),
              "invalid invoke message: the call id must be 1 to 64 letters, digits, '-' or '_'");
  }
}

}  // namespace
