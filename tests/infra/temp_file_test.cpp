// The temporary names of files being written: beside their destination, within the room the
// file system gives a name, and swept when their process is gone.
#include "infra/temp_file.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/long_names.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/utf8.hpp"

namespace {

namespace fs = std::filesystem;

pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  EXPECT_GT(child, 0);
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
  return child;
}

TEST(TempNames, ALongNameIsShortenedToFitAndStillSweptAndCreated) {
  fakes::TempDir dir;
  const pid_t dead = ended_process();
  const std::string own = "-" + std::to_string(::getpid()) + "-";
  for (const std::string& name : fakes::longest_file_names()) {
    SCOPED_TRACE(name.size());
    const fs::path destination = dir.path() / name;
    const std::string temp = infra::temp_path_for(destination).filename().string();
    EXPECT_LE(temp.size(), 255u);
    EXPECT_TRUE(infra::utf8::is_valid(temp)) << "never cut inside a character";
    const auto tail = temp.find(".part" + own);
    ASSERT_NE(tail, std::string::npos) << temp;
    EXPECT_TRUE(name.starts_with(temp.substr(0, tail))) << temp;

    auto made = infra::TempFile::create_beside(destination);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(made->write(std::string("whole")));
    ASSERT_TRUE(made->close());
    ASSERT_TRUE(made->rename_to(destination));
    EXPECT_EQ(fakes::read_file(destination), "whole");

    // What a killed writer left under the same shortened name goes; the live one's stays.
    std::string killed = temp;
    killed.replace(tail, own.size() + 5, ".part-" + std::to_string(dead) + "-");
    const std::string live = infra::temp_path_for(destination).filename().string();
    fakes::write_file(dir.path() / killed, "left");
    fakes::write_file(dir.path() / live, "writing");
    infra::remove_stale_temp_files(destination);
    EXPECT_FALSE(fs::exists(dir.path() / killed)) << killed;
    EXPECT_TRUE(fs::exists(dir.path() / live));
    fs::remove(dir.path() / live);
    fs::remove(destination);
  }
}

}  // namespace
