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

// A temp tree whose folder "work" is the working folder for the test.
class EnvFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    env::reset_for_tests();
    services::game::runtime::env::reset_env_loaded_for_tests();
    fs::create_directories(work());
    ASSERT_EQ(::chdir(work().c_str()), 0);
  }
  fs::path work() const { return tmp_ / "parent/work"; }
  fs::path parent() const { return tmp_ / "parent"; }
  fakes::TempDir tmp_;
  fakes::WorkingFolder restore_;
};

std::optional<std::string> value(const char* name) { return get(name); }

TEST_F(EnvFiles, WalkUpLoadsOnlyTheNearestFile) {
  fakes::write_file(work() / ".env", "QT_BOTH=work\n");
  fakes::write_file(parent() / ".env", "QT_BOTH=parent\nQT_PARENT_ONLY=1\n");
  env::load_dotenv_walking_up(work());
  EXPECT_EQ(value("QT_BOTH"), "work");
  EXPECT_EQ(value("QT_PARENT_ONLY"), std::nullopt);
}

TEST_F(EnvFiles, WalkUpSkipsAFolderNamedEnv) {
  fs::create_directories(work() / ".env");
  fakes::write_file(parent() / ".env", "QT_FOUND=parent\n");
  env::load_dotenv_walking_up(work());
  EXPECT_EQ(value("QT_FOUND"), "parent");
}

TEST_F(EnvFiles, WalkUpTriesTheFolderAndFifteenAncestors) {
  fs::path deep = tmp_ / "top";
  for (int i = 0; i < 16; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  fakes::write_file(tmp_ / "top/.env", "QT_DEEP=top\n");
  env::load_dotenv_walking_up(deep);  // 16 folders below: out of reach
  EXPECT_EQ(value("QT_DEEP"), std::nullopt);
  env::load_dotenv_walking_up(deep.parent_path());  // 15 below: found
  EXPECT_EQ(value("QT_DEEP"), "top");
}

TEST_F(EnvFiles, MalformedLineStopsTheFileAndOverridesRealEnvironment) {
  ::setenv("QT_REAL", "from-environment", 1);
  fakes::write_file(work() / ".env", "QT_REAL=from-file\nQT_SECOND=2\nbroken line\nQT_AFTER=3\n");
  env::load_entry_env();
  EXPECT_EQ(value("QT_REAL"), "from-file");
  EXPECT_EQ(value("QT_SECOND"), "2");
  EXPECT_EQ(value("QT_AFTER"), std::nullopt);
  // The overlay holds the value; the process environment itself is never written.
  EXPECT_STREQ(std::getenv("QT_REAL"), "from-environment");
}

TEST_F(EnvFiles, AFilePastItsBoundIsLeftUnread) {
  // A settings line at the start, then a comment that takes the file past 1 MiB.
  std::string text = "QT_HUGE=1\n#";
  text.resize(std::size_t{1} << 20, 'x');
  fakes::write_file(work() / ".env", text + "\n");
  testing::internal::CaptureStderr();
  env::load_entry_env();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(value("QT_HUGE"), std::nullopt);
  EXPECT_NE(log.find("больше 1 МиБ"), std::string::npos) << log;

  // At the bound it is read.
  text.resize((std::size_t{1} << 20) - 1);
  fakes::write_file(work() / ".env", text + "\n");
  env::reset_for_tests();
  env::load_entry_env();
  EXPECT_EQ(value("QT_HUGE"), "1");
}

TEST_F(EnvFiles, AFileThatIsAPipeIsSkippedAtOnce) {
  // Lines wait in the pipe from a writer that never ends it.
  const fakes::GuardedPipe pipe(work() / ".env", "QT_PIPED=1\n");
  services::game::runtime::env::load_project_env_for_runtime();
  env::load_env_file(work() / ".env", env::Override::yes);
  EXPECT_EQ(value("QT_PIPED"), std::nullopt);
}

TEST_F(EnvFiles, StartUpOrderLetsTheWorkingFolderWin) {
  fakes::write_file(work() / ".env", "QT_KEY=work\n");
  fakes::write_file(parent() / ".env", "QT_KEY=parent\nQT_PARENT=p\nQT_NATIVE=parent\n");
  fakes::write_file(work() / "src/.env", "QT_KEY=native\nQT_NATIVE=native\n");
  env::load_entry_env();
  env::load_dotenv_files();
  EXPECT_EQ(value("QT_KEY"), "native");  // "src/.env" is the last relative candidate
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_EQ(value("QT_KEY"), "work");
  EXPECT_EQ(value("QT_PARENT"), "p");
  EXPECT_EQ(value("QT_NATIVE"), "native");
}

TEST_F(EnvFiles, EditedFileTakesEffectAtTheNextLoad) {
  fakes::write_file(work() / ".env", "PLATFORM_API_BASE_URL=http://127.0.0.1:1/a\n");
  env::load_dotenv_files();
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), "http://127.0.0.1:1/a");
  fakes::write_file(work() / ".env", "PLATFORM_API_BASE_URL=http://127.0.0.1:2/b\n");
  env::load_dotenv_files();
  EXPECT_EQ(value("PLATFORM_API_BASE_URL"), "http://127.0.0.1:2/b");
}

TEST_F(EnvFiles, RuntimeLoadRunsOncePerProcessUntilReset) {
  fakes::write_file(work() / ".env", "QT_RUNTIME=first\n");
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_TRUE(services::game::runtime::env::ENV_LOADED.load());
  EXPECT_EQ(value("QT_RUNTIME"), "first");
  fakes::write_file(work() / ".env", "QT_RUNTIME=second\n");
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_EQ(value("QT_RUNTIME"), "first");
  services::game::runtime::env::reset_env_loaded_for_tests();
  services::game::runtime::env::load_project_env_for_runtime();
  EXPECT_EQ(value("QT_RUNTIME"), "second");
}

TEST_F(EnvFiles, PlainLoadKeepsSetValuesAndSearchesWithoutLimit) {
  fs::path deep = work();
  for (int i = 0; i < 20; ++i) deep /= "d" + std::to_string(i);
  fs::create_directories(deep);
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  fakes::write_file(work() / ".env", "QT_SET=file\nQT_NEW=file\nQT_OVERLAY=file\n");
  ::setenv("QT_SET", "environment", 1);
  env::set("QT_OVERLAY", "overlay", env::Override::yes);
  env::load_dotenv_plain_from_cwd();
  EXPECT_EQ(value("QT_SET"), "environment");
  EXPECT_EQ(value("QT_OVERLAY"), "overlay");
  EXPECT_EQ(value("QT_NEW"), "file");
}

}  // namespace
