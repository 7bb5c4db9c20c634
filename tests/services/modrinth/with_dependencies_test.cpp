// Saving a Modrinth version with the versions it requires into an instance, on loopback.
#include "services/modrinth/with_dependencies.hpp"

#include <gtest/gtest.h>

#include "fakes/fat_rules_disk.hpp"
#include "fakes/recording_app_handle.hpp"
#include "services/modrinth/test_instance.hpp"

namespace {

using fakes::ModrinthFake;

class WithDependencies : public modrinth_test::InstanceWithServices {
 protected:
  WithDependencies() : InstanceWithServices("fabric") {}
};

// A version and the one it requires whose files differ only in letter case: where the disk takes
// the two names for one (FAT, exFAT), the second would be saved over the first, so nothing is
// fetched and both are named; where the disk keeps them apart, both are saved.
TEST_F(WithDependencies, TwoSpellingsOfOneNameAreRefusedBeforeAnyFetchWhereTheDiskMakesThemOne) {
  modrinth.publish("C", "pc", "Shared.jar", "dependency");
  modrinth.publish("R", "pr", "shared.jar", "root", {ModrinthFake::requires_version("C")});
  const services::modrinth::WithDependenciesRequest request{.category = "mod",
                                                            .version_id = "R",
                                                            .game_version = "1.20.1",
                                                            .loader = "fabric",
                                                            .profile_id = id};
  fakes::RecordingAppHandle app;
  {
    fakes::FatRulesDisk disk(fakes::FatRulesDisk::Case::insensitive);
    auto refused = services::modrinth::download_modrinth_with_dependencies(app, request);
    ASSERT_FALSE(refused) << "one file was saved over the other";
    EXPECT_EQ(refused.error(), "Не удалось сохранить файл в \"" + (mods / "shared.jar").string() +
                                   "\": на этом диске это тот же файл, что и Shared.jar");
    EXPECT_TRUE(modrinth.file_requests().empty());
    EXPECT_EQ(fakes::entry_names(mods), std::vector<std::string>{});
  }
  auto saved = services::modrinth::download_modrinth_with_dependencies(app, request);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(fakes::read_file(mods / "Shared.jar"), "dependency");
  EXPECT_EQ(fakes::read_file(mods / "shared.jar"), "root");
}

}  // namespace
