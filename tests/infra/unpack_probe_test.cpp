// Asking a disk before an import whether it keeps the names of its files apart: on a disk that
// ignores letter case two spellings are refused by both names, paths of one file are one file
// on every disk, and the disk is left as it was whatever the answer.
#include "infra/unpack_probe.hpp"

#include <gtest/gtest.h>

#include "fakes/fat_rules_disk.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::FatRulesDisk;

TEST(UnpackProbe, SpellingsTheDiskTakesForOneAreRefusedByBothNamesAndNothingStays) {
  const struct {
    const char* name;
    std::vector<std::string_view> paths;
    std::string refused;  // where letter case is ignored: "{entry}: {message}", or none
  } cases[] = {
      {"two spellings",
       {"mods/A.jar", "mods/B.jar", "mods/a.jar"},
       "mods/a.jar: на этом диске это тот же файл, что и mods/A.jar"},
      {"the second pair after a first that is one file",
       {"config/x.txt", "config/./x.txt", "config//x.txt", "config/x.txt", "Y.txt", "y.txt"},
       "y.txt: на этом диске это тот же файл, что и Y.txt"},
      {"one file by several paths", {"mods/a.jar", "mods/./a.jar", "mods//a.jar"}, ""},
      {"names of their own", {"mods/a.jar", "mods/b.jar", "a.jar"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::TempDir dir;
    fakes::write_file(dir / "mods/own.jar", "own");
    EXPECT_TRUE(infra::unpack::check_names_kept_apart(dir.path(), c.paths))
        << "this disk keeps letter case apart";
    {
      FatRulesDisk disk(FatRulesDisk::Case::insensitive);
      auto apart = infra::unpack::check_names_kept_apart(dir.path(), c.paths);
      if (c.refused.empty())
        EXPECT_TRUE(apart) << apart.error().named();
      else
        EXPECT_EQ(apart ? std::string("kept apart") : apart.error().named(), c.refused);
    }
    EXPECT_EQ(fakes::entry_names(dir.path()), std::vector<std::string>{"mods"});
    EXPECT_EQ(fakes::entry_names(dir / "mods"), std::vector<std::string>{"own.jar"});
  }
}

}  // namespace
