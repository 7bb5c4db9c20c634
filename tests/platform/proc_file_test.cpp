#include "platform/proc_file.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

TEST(ProcFile, ReadsAWholeFileAndAnswersNothingWhenTheReadFails) {
  const auto self = platform::read_proc_file("/proc/self/stat");
  ASSERT_TRUE(self);
  EXPECT_NE(self->find(')'), std::string::npos);
  // A folder opens but cannot be read, as a /proc file of a process that ends in between.
  fakes::TempDir dir;
  EXPECT_EQ(platform::read_proc_file(dir.path()), std::nullopt);
  EXPECT_EQ(platform::read_proc_file(dir.path() / "absent"), std::nullopt);
}

}  // namespace
