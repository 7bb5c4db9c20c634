#include "infra/file_text.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace {

TEST(FileText, ReadsWholeFilesOfEverySize) {
  fakes::TempDir dir;
  // Empty, one byte, around the first buffer of a file of unknown size, and many buffers.
  for (std::size_t size : {0u, 1u, 16383u, 16384u, 16385u, 1000003u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + size);
    const auto file = dir.path() / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << bytes;
    auto read = infra::file_text::read_bytes(file);
    ASSERT_TRUE(read) << size;
    EXPECT_EQ(*read, bytes) << size;
  }
}

TEST(FileText, ReadsFilesThatReportNoSize) {
  // /proc files say they are empty and still have content; the status lines of this process
  // end with the last field, whatever its length.
  auto read = infra::file_text::read_bytes("/proc/self/status");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->starts_with("Name:"));
  EXPECT_TRUE(read->ends_with("\n"));
}

TEST(FileText, MissingFileIsTheSystemsText) {
  fakes::TempDir dir;
  auto read = infra::file_text::read_bytes(dir.path() / "absent");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "No such file or directory");
}

}  // namespace
