/*
 * Checks how a profile id is read from the command line, first from a single argument and then
 * from a whole argument list. The id found is stashed in a slot and handed out once. The last test
 * pins the JSON text of the event that carries the id.
 */
#include "app/profile_launch.hpp"

#include <gtest/gtest.h>

namespace {

using app::profile_launch::extract_profile_launch_from_os_args;
using app::profile_launch::profile_id_from_cli_arg;

TEST(ProfileLaunch, ProfileIdFromOneArgument) {
  struct Case {
    const char* arg;
    std::optional<std::string> id;
  };
  // The option name must match exactly, case and both dashes included. For "--launch-profile= abc
  // " the name and one "=" come off, leaving " abc ", which is trimmed to "abc"; a rest that is
  // blank after trimming gives no id.
  const Case cases[] = {
      {"--launch-profile=abc", "abc"},        {"--launch-profileabc", "abc"},
      {"--launch-profile= abc ", "abc"},      {"  --launch-profile=abc  ", "abc"},
      {"--launch-profile==abc", "=abc"},  // only one "=" is a separator
      {"--launch-profile", std::nullopt},     {"--launch-profile=", std::nullopt},
      {"--launch-profile=   ", std::nullopt}, {"--Launch-Profile=abc", std::nullopt},
      {"-launch-profile=abc", std::nullopt},  {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(profile_id_from_cli_arg(c.arg), c.id);
  }
}

TEST(ProfileLaunch, ExtractFromArgumentList) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> id;
  };
  // A bare option takes the next argument as its value, unless that is an option itself: "-v" is
  // passed over and the later "--launch-profile=xyz" supplies the id. The bare form must match
  // without padding, although the joined form is trimmed.
  const Case cases[] = {
      {"option and value", {"quarnel", "--launch-profile", "abc"}, "abc"},
      {"joined with =", {"quarnel", "--launch-profile=abc"}, "abc"},
      {"joined directly", {"quarnel", "--launch-profileabc"}, "abc"},
      {"value trimmed", {"quarnel", "--launch-profile", "  abc "}, "abc"},
      {"option as value: the walk goes on",
       {"quarnel", "--launch-profile", "-v", "--launch-profile=xyz"},
       "xyz"},
      {"option followed by another launch option",
       {"quarnel", "--launch-profile", "--launch-profile=b"},
       "b"},
      {"bare option at the end", {"quarnel", "--launch-profile"}, std::nullopt},
      {"blank value", {"quarnel", "--launch-profile", "  "}, std::nullopt},
      {"padded bare option takes no value", {"quarnel", " --launch-profile", "abc"}, std::nullopt},
      {"first match wins", {"quarnel", "--launch-profile=a", "--launch-profile=b"}, "a"},
      {"the program path counts", {"--launch-profile=p"}, "p"},
      {"ill-formed bytes replaced", {"quarnel", "--launch-profile", "a\xff"}, "a\uFFFD"},
      {"nothing", {"quarnel", "/a/b.mrpack"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_profile_launch_from_os_args(c.args), c.id);
  }
}

TEST(ProfileLaunch, StashAndTakeOnce) {
  app::PendingProfileLaunch slot;
  const std::vector<std::string> none{"quarnel"};
  // A list without the option leaves the slot empty, so taking from it gives nothing.
  app::profile_launch::stash_argv_profile_launch_if_any(slot, none);
  EXPECT_EQ(app::profile_launch::take_pending_profile_launch(slot), std::nullopt);

  const std::vector<std::string> args{"quarnel", "--launch-profile", "abc"};
  app::profile_launch::stash_argv_profile_launch_if_any(slot, args);
  EXPECT_EQ(app::profile_launch::take_pending_profile_launch(slot), "abc");
  // The first take emptied the slot, so one command line cannot start a profile twice.
  EXPECT_EQ(app::profile_launch::take_pending_profile_launch(slot), std::nullopt);
}

TEST(ProfileLaunch, EventPayloadIsCompact) {
  EXPECT_EQ(::json::write_compact(app::profile_launch::ProfileLaunchEventPayload{"abc"}),
            R"({"profile_id":"abc"})");
}

}  // namespace
