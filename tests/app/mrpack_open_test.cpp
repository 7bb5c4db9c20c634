/*
 * Checks how a pack's path gets from the command line to the place where it waits to be opened.
 * path_from_cli_arg cleans up one argument, first_mrpack_path walks a list of them, and stashing
 * puts the pack found into a PendingMrpackOpen slot, from which a take removes it. The extension
 * test that filters these paths and the JSON of the event are checked as well.
 */
#include "app/mrpack_open.hpp"

#include <gtest/gtest.h>

#include "app/file_url.hpp"

namespace {

using app::mrpack_open::first_mrpack_path;
using app::mrpack_open::is_mrpack_path;
using app::mrpack_open::path_from_cli_arg;

// The extension is that of the last path component, in any letter case and with a trailing slash
// ignored. A leading dot alone starts a hidden name, not an extension, so ".mrpack" fails;
// "..mrpack" passes because "." is left as its stem.
TEST(MrpackOpen, IsMrpackPath) {
  struct Case {
    const char* path;
    bool mrpack;
  };
  const Case cases[] = {
      {"/a/b.mrpack", true}, {"/a/b.MRPACK", true}, {"b.MrPack", true}, {"/a/b.mrpack/", true},
      {"..mrpack", true},    {"/a/.mrpack", false}, {".mrpack", false}, {"/a/b.mrpack.zip", false},
      {"/a/b.zip", false},   {"/a/mrpack", false},  {"/a/b.", false},   {"/a/b.mrpack/..", false},
      {"", false},           {"/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_mrpack_path(c.path), c.mrpack);
  }
}

// Blanks are trimmed outside a pair of quotes and again inside it. An empty result or an unquoted
// option gives none. A file URL is decoded to a local path if its host is empty or localhost:
// "/a/./x/../b.mrpack?query#frag" loses its dot segments, query and fragment and becomes
// "/a/b.mrpack", while the incomplete escape in "100%" stays as written. Other schemes pass
// through as plain text.
TEST(MrpackOpen, PathFromCliArg) {
  struct Case {
    const char* arg;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"/a/b.mrpack", "/a/b.mrpack"},
      {"  /a/b.mrpack\t", "/a/b.mrpack"},
      {"\u00a0/a/b.mrpack\u3000", "/a/b.mrpack"},  // Unicode white space is trimmed too
      {"\"/a/b c.mrpack\"", "/a/b c.mrpack"},
      {"\" /a/b.mrpack \"", "/a/b.mrpack"},
      {"\"/a/b.mrpack", "\"/a/b.mrpack"},  // an opening quote alone stays
      {"\"", "\""},
      {"\"\"", std::nullopt},
      {"\"-v\"", "-v"},  // quoted text is never an option
      {"-v", std::nullopt},
      {"--launch-profile", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"relative/x.mrpack", "relative/x.mrpack"},
      {"file:///a/b%20c.mrpack", "/a/b c.mrpack"},
      {"FILE:///a/b.mrpack", "/a/b.mrpack"},
      {"file://localhost/a/b.mrpack", "/a/b.mrpack"},
      {"file://LOCALHOST/a/b.mrpack", "/a/b.mrpack"},
      {"file:/a/b.mrpack", "/a/b.mrpack"},
      {"file:///a/./x/../b.mrpack?query#frag", "/a/b.mrpack"},
      {"file:///a/%D0%BC%D0%B8%D1%80.mrpack", "/a/мир.mrpack"},
      {"file:///a/100%.mrpack", "/a/100%.mrpack"},
      {"file://server/a/b.mrpack", std::nullopt},
      {"fileX/a.mrpack", "fileX/a.mrpack"},
      {"https://example.org/a.mrpack", "https://example.org/a.mrpack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    auto got = path_from_cli_arg(c.arg);
    ASSERT_EQ(got.has_value(), c.path.has_value()) << (got ? got->string() : "");
    if (got) {
      EXPECT_EQ(got->string(), *c.path);
    }
  }
}

TEST(MrpackOpen, FileUrlsOfOtherSchemesAreNotLocal) {
  EXPECT_FALSE(app::file_url::to_local_path("https://example.org/a.mrpack"));
  EXPECT_FALSE(app::file_url::to_local_path("/a/b.mrpack"));
  EXPECT_FALSE(app::file_url::to_local_path("1file:///a"));
  // An empty path in the URL stands for the root folder.
  EXPECT_EQ(app::file_url::to_local_path("file://")->string(), "/");
}

// Two outcomes differ here: an argument that gives no path at all ends the walk, so "-v" hides the
// pack after it, while a path with another extension is just passed over, so notes.txt does not.
TEST(MrpackOpen, StashFromCommandLine) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"absolute path, upper-case extension", {"/usr/bin/quarnel", "/a/b.MRPACK"}, "/a/b.MRPACK"},
      {"quoted path", {"quarnel", "\"/a/b.mrpack\""}, "/a/b.mrpack"},
      {"file URL with %20", {"quarnel", "file:///a/b%20c.mrpack"}, "/a/b c.mrpack"},
      {"an option ends the walk", {"quarnel", "-v", "/a/b.mrpack"}, std::nullopt},
      {"an empty argument ends the walk", {"quarnel", "", "/a/b.mrpack"}, std::nullopt},
      {"a foreign file URL ends the walk",
       {"quarnel", "file://host/x", "/a/b.mrpack"},
       std::nullopt},
      {"a non-mrpack is passed over", {"quarnel", "/a/notes.txt", "/a/b.mrpack"}, "/a/b.mrpack"},
      {"the first mrpack wins", {"quarnel", "/a/1.mrpack", "/a/2.mrpack"}, "/a/1.mrpack"},
      {"the program path is not looked at", {"/x/a.mrpack"}, std::nullopt},
      {"ill-formed bytes are replaced", {"quarnel", "/a/\xff.mrpack"}, "/a/\uFFFD.mrpack"},
      {"no arguments at all", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::PendingMrpackOpen slot;
    app::mrpack_open::stash_argv_mrpack_if_any(slot, c.argv);
    EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(slot), c.stored);
    // The first take emptied the slot, so one start cannot open the same pack twice.
    EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(slot), std::nullopt);
  }
}

TEST(MrpackOpen, SecondStartWalkIncludesEveryArgument) {
  // A second start hands over its whole list; the program path is an argument like the others.
  const std::vector<std::string> args{"/x/quarnel", "--launch-profile", "abc", "/a/b.mrpack"};
  // The walk passes over "/x/quarnel" as a path that is no pack, then stops at the option, so it
  // never reaches the pack at the end.
  EXPECT_EQ(first_mrpack_path(args), std::nullopt);
  const std::vector<std::string> only_pack{"/x/quarnel", "/a/b.mrpack"};
  EXPECT_EQ(first_mrpack_path(only_pack)->string(), "/a/b.mrpack");
}

// The slot holds one path and the latest pack wins: second replaces first, but third.zip is
// ignored and leaves second in place.
TEST(MrpackOpen, StashReplacesOnlyWithMrpackPaths) {
  app::PendingMrpackOpen slot;
  app::mrpack_open::stash_mrpack_path(slot, "/a/first.mrpack");
  app::mrpack_open::stash_mrpack_path(slot, "/a/second.mrpack");
  app::mrpack_open::stash_mrpack_path(slot, "/a/third.zip");
  EXPECT_EQ(app::mrpack_open::take_pending_mrpack_open(slot), "/a/second.mrpack");

  // The take above left the slot empty, so it is filled again to give the reset something to
  // clear.
  slot.stash("x");
  slot.reset_for_tests();
  EXPECT_EQ(slot.take(), std::nullopt);
}

TEST(MrpackOpen, EventPayloadIsCompact) {
  // The text is compared exactly: no space after the colon, and the space in the path stays
  // unescaped.
  EXPECT_EQ(::json::write_compact(app::mrpack_open::MrpackOpenEventPayload{"/a/b c.mrpack"}),
            R"({"path":"/a/b c.mrpack"})");
}

}  // namespace
