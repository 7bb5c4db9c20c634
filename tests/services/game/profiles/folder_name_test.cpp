/*
 * Checks how an instance name becomes a folder name: it is cleaned of characters, edges and
 * lengths that do not suit a folder, then claimed on disk under the first free suffix.
 */
#include "services/game/profiles/folder_name.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace profiles = services::game::profiles;

TEST(InstanceFolderName, SanitizeCases) {
  struct Case {
    std::string in, out;
  };
  // Two bytes in UTF-8, to test the 120-byte limit. 119 letters plus this one make 121 bytes, and
  // it is dropped whole, not cut in half; 61 of them make 122 bytes, and 60 stay.
  const std::string two_byte = "ж";
  std::string sixty_one;
  for (int i = 0; i < 61; ++i) sixty_one += two_byte;
  // A tab becomes "_" before spaces are trimmed, so it survives at the front. The two-byte control
  // character C2 85 gives one "_", not two. The ends are not stripped until nothing changes:
  // "Name. ." keeps its first dot. The literal with \x7f is split because a hex escape would
  // swallow the letters b and c as digits.
  const Case cases[] = {
      {"  My:Build?  ", "My_Build_"},
      {"...", "Build"},
      {"", "Build"},
      {"\tName", "_Name"},
      {"Name. ", "Name"},
      {"Name. .", "Name."},
      {"a\x7f" "b\xc2\x85" "c", "a_b_c"},
      {"<>|\"*\\/", "_______"},
      {std::string(119, 'a') + two_byte, std::string(119, 'a')},
      {sixty_one, sixty_one.substr(0, 120)},
      {"Пак", "Пак"},
  };
  for (const auto& c : cases) EXPECT_EQ(profiles::sanitize_instance_folder_name(c.in), c.out) << c.in;
}

// Claiming creates the folder, so a second "Alpha" finds the first one taken and gets -1. With -2
// made by hand, the next free one is -3.
TEST(InstanceFolderName, NewInstanceClaimsFirstFreeSuffix) {
  fakes::TempDir root;
  const auto claimed = [&](const char* name) {
    auto folder = profiles::claim_new_instance_folder(root.path(), name);
    EXPECT_TRUE(folder) << folder.error();
    EXPECT_TRUE(folder && std::filesystem::is_directory(*folder));
    return folder ? folder->filename().string() : "";
  };
  fakes::write_file(root / "Beta", "a plain file also counts as taken");
  EXPECT_EQ(claimed("Alpha"), "Alpha");
  EXPECT_EQ(claimed("Alpha"), "Alpha-1") << "a claimed folder is taken";
  std::filesystem::create_directories(root / "Alpha-2");
  EXPECT_EQ(claimed("Alpha"), "Alpha-3");
  EXPECT_EQ(claimed("Beta"), "Beta-1");
  EXPECT_EQ(claimed("Al:pha"), "Al_pha");
  EXPECT_EQ(fakes::read_file(root / "Beta"), "a plain file also counts as taken");
}

}  // namespace
