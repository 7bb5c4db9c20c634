/*
 * Checks how .env files are found, which of their variables are accepted and which source wins
 * when several set the same one. The fixture builds a small tree of folders and moves the process
 * into it, because the loaders search from the working folder and from the executable's folder.
 * Loaded values go into an overlay inside the process, which the tests read back through `value`.
 * Overlay, environment and working folder are shared by the whole process, so the fixture resets
 * them around the tests.
 */
#include "env/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "fakes/guarded_pipe.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/runtime/env.hpp"

namespace {

namespace fs = std::filesystem;
using env::get;

// Three of the variables a .env may set, carrying the values of the cases below.
constexpr const char* APP_ID = "DISCORD_APPLICATION_ID";
constexpr const char* IMAGE = "DISCORD_RPC_SMALL_IMAGE_KEY";
constexpr const char* SECRET = "MS_CLIENT_SECRET";

// A temp tree whose folder "work" is the working folder for the test, and "program/bin" the
// executable's folder.
class EnvFiles : public ::testing::Test {
 protected:
  // The overlay and the runtime loader's once-only flag both outlive a test. If the flag were left
  // set, `load_project_env_for_runtime` would do nothing in the next test that calls it.
  void SetUp() override {
    env::reset_for_tests();
    services::game::runtime::env::reset_env_loaded_for_tests();
    // A variable set on the developer's machine would win over the file under test, so the known
    // names are removed from the real environment first.
    for (const auto name : env::DOTENV_VARIABLES) ::unsetenv(std::string(name).c_str());
    fs::create_directories(work());
    fs::create_directories(bin());
    // Replaces the folder of the real test binary, so that a .env lying beside it cannot change
    // the results.
    env::set_executable_folder_for_tests(bin());
    // Has to come after the folders are made. It is an ASSERT because the later loads would
    // otherwise search the folder where the tests were started.
    ASSERT_EQ(::chdir(work().c_str()), 0);
  }
  // Also clears what a test put into the real environment under the known names. A variable
  // outside that list, such as `QUARNEL_MS_LOGIN_URL`, has to be removed by the test that sets it.
  void TearDown() override {
    env::set_executable_folder_for_tests(std::nullopt);
    for (const auto name : env::DOTENV_VARIABLES) ::unsetenv(std::string(name).c_str());
    env::reset_for_tests();
  }
  fs::path work() const { return tmp_ / "parent/work"; }
  fs::path parent() const { return tmp_ / "parent"; }
  fs::path bin() const { return tmp_ / "program/bin"; }
  fakes::TempDir tmp_;
  // Declared after `tmp_` and so destroyed before it, and built before SetUp changes the working
  // folder. Keep this order: the process stands inside the tree during a test.
  fakes::WorkingFolder restore_;
};

// Reads a variable as the program does, from the overlay as well as from the real environment.
std::optional<std::string> value(const char* name) { return get(name); }

TEST_F(EnvFiles, WalkUpLoadsOnlyTheNearestFile) {
  fakes::write_file(work() / ".env", "DISCORD_APPLICATION_ID=work\n");
  fakes::write_file(parent() / ".env", "DISCORD_APPLICATION_ID=parent\nMS_CLIENT_SECRET=1\n");
  env::load_dotenv_walking_up(work());
  EXPECT_EQ(value(APP_ID), "work");
  // The parent's file sets this one, but the search ended at the nearer file; the two are not
  // merged.
  EXPECT_EQ(value(SECRET), std::nullopt);
}

TEST_F(EnvFiles, WalkUpSkipsAFolderNamedEnv) {
  fs::create_directories(work() / ".env");
  fakes::write_file(parent() / ".env", "DISCORD_APPLICATION_ID=parent\n");
  env::load_dotenv_walking_up(work());
  EXPECT_EQ(value(APP_ID), "parent");
}

TEST_F(EnvFiles, WalkUpTriesTheFolderAndFifteenAncestors) {
  fs::path deep = tmp_ / "top";
  // The folders d0 to d15 lie below `top`. Seen from d15, d0 is the fifteenth ancestor and `top`
  // the sixteenth, one too far. Seen from d14, `top` is the fifteenth and is still tried.
  for (int i = 0; i < 16; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  fakes::write_file(tmp_ / "top/.env", "DISCORD_APPLICATION_ID=top\n");
  env::load_dotenv_walking_up(deep);  // 16 folders below: out of reach
  EXPECT_EQ(value(APP_ID), std::nullopt);
  env::load_dotenv_walking_up(deep.parent_path());  // 15 below: found
  EXPECT_EQ(value(APP_ID), "top");
}

// A .env may be any project's: it names only the launcher's own few settings, and fills in
// only what the real environment leaves unset.
TEST_F(EnvFiles, AFileSetsOnlyItsFewVariablesAndNeverOverTheRealEnvironment) {
  ::setenv(SECRET, "from-environment", 1);
  ::setenv("QUARNEL_MS_LOGIN_URL", "http://127.0.0.1:1", 1);
  fakes::write_file(work() / ".env",
                    "MS_CLIENT_SECRET=from-file\nDISCORD_APPLICATION_ID=2\n"
                    "QUARNEL_MS_LOGIN_URL=http://127.0.0.1:2\nQUARNEL_XBL_URL=http://127.0.0.1:3\n"
                    "HOME=/elsewhere\nDISCORD_RPC_SMALL_IMAGE_KEY=icon\n");
  // Taken before the load, because its value differs between machines; afterwards it has to be
  // unchanged, although the file names it.
  const auto home = value("HOME");
  env::load_entry_env();
  EXPECT_EQ(value(SECRET), "from-environment");
  EXPECT_EQ(value(APP_ID), "2");
  EXPECT_EQ(value(IMAGE), "icon");
  EXPECT_EQ(value("QUARNEL_MS_LOGIN_URL"), "http://127.0.0.1:1");
  EXPECT_EQ(value("QUARNEL_XBL_URL"), std::nullopt);
  EXPECT_EQ(value("HOME"), home);
  // The overlay holds the values; the process environment itself is never written.
  EXPECT_EQ(std::getenv("DISCORD_APPLICATION_ID"), nullptr);
  ::unsetenv("QUARNEL_MS_LOGIN_URL");
}

// The launcher's API server receives the platform account's tokens: only a .env the user put
// beside the program may move it.
TEST_F(EnvFiles, TheApiServerComesOnlyFromTheProgramsOwnFolders) {
  // The program's own folders are the executable's folder and the one above it. The temp root is
  // one level higher still and no longer counts.
  EXPECT_TRUE(env::in_program_folders(bin() / ".env"));
  EXPECT_TRUE(env::in_program_folders(bin() / "../.env"));
  EXPECT_FALSE(env::in_program_folders(tmp_ / ".env"));
  EXPECT_FALSE(env::in_program_folders(work() / ".env"));

  // This file is reached by walking up from the working folder. It is still read, as the Discord
  // value shows; just the two server addresses in it are turned down.
  fakes::write_file(
      parent() / ".env",
      "PLATFORM_API_BASE_URL=http://127.0.0.1:1\nVITE_API_BASE_URL=http://127.0.0.1:2\n"
      "DISCORD_APPLICATION_ID=parent\n");
  // The capture spans both loads, so that a notice repeated by the second one would show up in the
  // text.
  testing::internal::CaptureStderr();
  env::load_entry_env();
  env::load_dotenv_files();  // loaded again, said once
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), std::nullopt);
  EXPECT_EQ(value("VITE_API_BASE_URL"), std::nullopt);
  EXPECT_EQ(value(APP_ID), "parent");
  // The whole text is compared: one line for each refused variable, and nothing else.
  EXPECT_EQ(log, "[Quarnel] " + (parent() / ".env").string() +
                     ": PLATFORM_API_BASE_URL не принят: адрес сервера берётся из .env только в "
                     "папке программы\n[Quarnel] " +
                     (parent() / ".env").string() +
                     ": VITE_API_BASE_URL не принят: адрес сервера берётся из .env только в папке "
                     "программы\n");

  // The program folder's .env, then the executable's, nearer (the two the updater carries).
  fakes::write_file(bin() / "../.env", "VITE_API_BASE_URL=http://127.0.0.1:3\n");
  // The same variable that was refused from the parent folder is accepted from here.
  env::load_entry_env();
  EXPECT_EQ(value("VITE_API_BASE_URL"), "http://127.0.0.1:3");
  fakes::write_file(bin() / ".env", "PLATFORM_API_BASE_URL=http://127.0.0.1:4\n");
  env::load_entry_env();
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), "http://127.0.0.1:4");
}

TEST_F(EnvFiles, MalformedLineStopsTheFile) {
  fakes::write_file(work() / ".env",
                    "DISCORD_APPLICATION_ID=1\nMS_CLIENT_SECRET=2\nbroken line\n"
                    "DISCORD_RPC_SMALL_IMAGE_KEY=3\n");
  env::load_entry_env();
  EXPECT_EQ(value(APP_ID), "1");
  EXPECT_EQ(value(SECRET), "2");
  // The line itself is well formed, but it comes after the broken one. The two values before the
  // break are kept.
  EXPECT_EQ(value(IMAGE), std::nullopt);
}

TEST_F(EnvFiles, AFilePastItsBoundIsLeftUnread) {
  // A settings line at the start, then a comment that takes the file past 1 MiB.
  std::string text = "DISCORD_APPLICATION_ID=1\n#";
  // The text is filled to 1,048,576 bytes, and the newline added on writing makes the file one
  // byte longer than the bound.
  text.resize(std::size_t{1} << 20, 'x');
  fakes::write_file(work() / ".env", text + "\n");
  testing::internal::CaptureStderr();
  env::load_entry_env();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(value(APP_ID), std::nullopt);
  EXPECT_NE(log.find("больше 1 МиБ"), std::string::npos) << log;

  // At the bound it is read.
  text.resize((std::size_t{1} << 20) - 1);
  // One byte shorter now: 1,048,575 and the newline make exactly 1 MiB, which is still accepted.
  fakes::write_file(work() / ".env", text + "\n");
  env::reset_for_tests();
  env::load_entry_env();
  EXPECT_EQ(value(APP_ID), "1");
}

TEST_F(EnvFiles, AFileThatIsAPipeIsSkippedAtOnce) {
  // Lines wait in the pipe from a writer that never ends it.
  const fakes::GuardedPipe pipe(work() / ".env", "DISCORD_APPLICATION_ID=1\n");
  // Reading such a pipe to its end would hang, so a loader that tried would block the test. Both
  // ways in are covered: the search from the working folder and the load of a path given directly.
  services::game::runtime::env::load_project_env_for_runtime();
  env::load_env_file(work() / ".env", env::Override::yes);
  EXPECT_EQ(value(APP_ID), std::nullopt);
}

TEST_F(EnvFiles, StartUpOrderLetsTheWorkingFolderWin) {
  fakes::write_file(work() / ".env", "DISCORD_APPLICATION_ID=work\n");
  fakes::write_file(parent() / ".env",
                    "DISCORD_APPLICATION_ID=parent\nMS_CLIENT_SECRET=p\n"
                    "DISCORD_RPC_SMALL_IMAGE_KEY=parent\n");
  fakes::write_file(work() / "src/.env",
                    "DISCORD_APPLICATION_ID=native\nDISCORD_RPC_SMALL_IMAGE_KEY=native\n");
  env::load_entry_env();
  env::load_dotenv_files();
  EXPECT_EQ(value(APP_ID), "native");  // "src/.env" is the last relative candidate
  services::game::runtime::env::load_project_env_for_runtime();
  // The runtime load comes last and replaces the value that the step before had set.
  EXPECT_EQ(value(APP_ID), "work");
  // Of the three files only the parent's sets this one, so that file was read as well.
  EXPECT_EQ(value(SECRET), "p");
  // The parent's file has a value for this too, but it does not displace the one from "src/.env".
  EXPECT_EQ(value(IMAGE), "native");
}

TEST_F(EnvFiles, EditedFileTakesEffectAtTheNextLoad) {
  fakes::write_file(bin() / ".env", "PLATFORM_API_BASE_URL=http://127.0.0.1:1/a\n");
  env::load_dotenv_files();
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), "http://127.0.0.1:1/a");
  fakes::write_file(bin() / ".env", "PLATFORM_API_BASE_URL=http://127.0.0.1:2/b\n");
  env::load_dotenv_files();
  // The second load has to read the file again and replace the value that the first one left in
  // the overlay.
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), "http://127.0.0.1:2/b");
}

TEST_F(EnvFiles, RuntimeLoadRunsOncePerProcessUntilReset) {
  fakes::write_file(work() / ".env", "DISCORD_APPLICATION_ID=first\n");
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_TRUE(services::game::runtime::env::ENV_LOADED.load());
  EXPECT_EQ(value(APP_ID), "first");
  fakes::write_file(work() / ".env", "DISCORD_APPLICATION_ID=second\n");
  services::game::runtime::env::load_project_env_for_runtime();
  // The flag is set, so the second call returns without looking at the edited file.
  EXPECT_EQ(value(APP_ID), "first");
  // Clears the flag alone; the overlay still holds "first", which the next load then replaces.
  services::game::runtime::env::reset_env_loaded_for_tests();
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_EQ(value(APP_ID), "second");
}

TEST_F(EnvFiles, PlainLoadKeepsSetValuesAndSearchesWithoutLimit) {
  fs::path deep = work();
  // Twenty folders are more than the fifteen ancestors that the limited search climbs, so finding
  // the file shows that this loader has no such limit.
  for (int i = 0; i < 20; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  fakes::write_file(work() / ".env",
                    "MS_CLIENT_SECRET=file\nDISCORD_APPLICATION_ID=file\n"
                    "DISCORD_RPC_SMALL_IMAGE_KEY=file\n");
  ::setenv(SECRET, "environment", 1);
  // Sets up the second of three cases: one variable comes from the real environment, one from the
  // overlay, and one is unset. The plain load may fill in just the last.
  env::set(IMAGE, "overlay", env::Override::yes);
  env::load_dotenv_plain_from_cwd();
  EXPECT_EQ(value(SECRET), "environment");
  EXPECT_EQ(value(IMAGE), "overlay");
  EXPECT_EQ(value(APP_ID), "file");
}

}  // namespace
