/*
 * Saves window states in an isolated home and expects equal ones back; a missing file and a
 * malformed one must both load as empty.
 */
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace ws = shell::window_state;

TEST(ShellWindowState, SavedStatesComeBackAndBrokenFilesAreEmpty) {
  fakes::IsolatedHome home;
  auto file = ws::state_file_path();
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->filename(), ".window-state.json");
  EXPECT_TRUE(ws::load(*file).empty());

  ws::StateFile states;
  states["main"] = {
      .width = 1280, .height = 720, .x = 10, .y = 20, .maximized = true, .decorated = false};
  states["game-console"] = {.width = 720, .height = 420};
  ASSERT_TRUE(ws::save(*file, states));
  EXPECT_EQ(ws::load(*file), states);

  // This is valid JSON, but the entry is a number where a window's fields belong.
  fakes::write_file(*file, "{\"main\": 5}");
  EXPECT_TRUE(ws::load(*file).empty());
}

}  // namespace
