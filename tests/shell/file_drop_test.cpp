/*
 * Checks how a dropped URI list becomes local file paths, and how a drop is described to the page
 * as JSON. Entries that cannot be turned into a local path are left out without failing the rest
 * of the list.
 */
#include "shell/file_drop.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using shell::file_drop::paths_of_uri_list;

TEST(ShellFileDrop, KeepsLocalFilesOfTheUriList) {
  struct Case {
    const char* name;
    const char* list;
    std::vector<std::string> paths;
  };
  // Lines may end in CRLF or LF, and those starting with # are comments. An empty host or
  // localhost means this machine; another host is skipped. Escapes are decoded as bytes, so %D0%BC
  // is the single letter м, while %FF can never occur in UTF-8 and drops its entry.
  const Case cases[] = {
      {"crlf lines and escapes", "file:///home/u/My%20Mods/Sodium.JAR\r\nfile:///tmp/a%2Bb.zip\r\n",
       {"/home/u/My Mods/Sodium.JAR", "/tmp/a+b.zip"}},
      {"localhost host, comments", "# from the file manager\nfile://localhost/srv/x.jar\n", {"/srv/x.jar"}},
      {"cyrillic folder", "file:///home/u/%D0%BC%D0%BE%D0%B4%D1%8B/a.jar", {"/home/u/моды/a.jar"}},
      {"other schemes and hosts", "https://example.org/a.jar\nfile://server/share/a.jar\nsmb://x/y\n", {}},
      {"broken escapes and NUL", "file:///a%2\nfile:///a%zz.jar\nfile:///a%00.jar\n", {}},
      {"not UTF-8", "file:///a%FF.jar\n", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths_of_uri_list(c.list), c.paths);
  }
}

TEST(ShellFileDrop, PayloadNamesPhasePathsAndPosition) {
  // Both sides are parsed, so key order and spacing in the payload do not matter.
  const auto drop = nlohmann::json::parse(shell::file_drop::payload(shell::file_drop::Phase::drop, {"/tmp/a.jar"}, 640, 300));
  EXPECT_EQ(drop, nlohmann::json::parse(R"({"type":"drop","paths":["/tmp/a.jar"],"position":{"x":640,"y":300}})"));
  const auto leave = nlohmann::json::parse(shell::file_drop::payload(shell::file_drop::Phase::leave, {}, 0, 0));
  EXPECT_EQ(leave["type"], "leave");
  EXPECT_TRUE(leave["paths"].empty());
}

}  // namespace
