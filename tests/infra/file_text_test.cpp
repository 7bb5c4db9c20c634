#include "infra/file_text.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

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
  // A pipe reports no size, like /proc files: the buffer grows past its first 16 KiB.
  fakes::TempDir dir;
  const auto fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes(100'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  // A reader that stopped early must fail the comparison below, not kill the test by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
  auto read = infra::file_text::read_bytes(fifo);
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, bytes);
}

TEST(FileText, MissingFileIsTheSystemsText) {
  fakes::TempDir dir;
  auto read = infra::file_text::read_bytes(dir.path() / "absent");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "No such file or directory");
}

}  // namespace
