#include <fcntl.h>
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "infra/zip_reader.hpp"
#include "infra/zip_writer.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;

infra::UniqueFd create(const fs::path& path) {
  return infra::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

std::vector<std::pair<std::string, std::string>> entries_of(const fs::path& zip) {
  auto reader = infra::ZipReader::open(zip);
  EXPECT_TRUE(reader) << reader.error();
  std::vector<std::pair<std::string, std::string>> out;
  while (reader) {
    auto header = reader->next();
    EXPECT_TRUE(header) << header.error();
    if (!header || !*header) break;
    auto bytes = reader->read_all(1 << 20);
    EXPECT_TRUE(bytes) << bytes.error();
    out.emplace_back((*header)->name, bytes.value_or(""));
  }
  return out;
}

TEST(Zip, WrittenEntriesReadBackInOrder) {
  fakes::TempDir dir;
  const fs::path file = dir / "a.zip";
  auto zip = infra::ZipWriter::to_file(create(file));
  ASSERT_TRUE(zip) << zip.error();
  const std::string big(300000, 'x');
  ASSERT_TRUE(zip->add_entry("first.json", "{}", 1700000000));
  ASSERT_TRUE(zip->add_entry("dir/Ж.txt", big, 1700000000));
  // A file that shrank after its size was taken: the entry holds what was written.
  ASSERT_TRUE(zip->begin_entry("shrunk.bin", 10, 1700000000));
  ASSERT_TRUE(zip->write(std::span<const char>("12345", 5)));
  ASSERT_TRUE(zip->add_entry("empty", "", 1700000000));
  ASSERT_TRUE(zip->finish());

  const auto entries = entries_of(file);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"first.json", "{}"}));
  EXPECT_EQ(entries[1].first, "dir/Ж.txt");
  EXPECT_EQ(entries[1].second, big);
  EXPECT_EQ(entries[2].second, "12345");
  EXPECT_EQ(entries[3].second, "");
  EXPECT_LT(fs::file_size(file), 10000u);  // deflated
}

TEST(Zip, ReadingIsBoundedAndFindsOneEntry) {
  fakes::TempDir dir;
  fakes::write_file(dir / "b.zip", install_test::make_zip({{"sub/", ""},
                                                           {"a.txt", std::string(5000, 'a')},
                                                           {"m.json", "{\"k\":1}"}}));
  auto reader = infra::ZipReader::open(dir / "b.zip");
  ASSERT_TRUE(reader);
  auto folder = reader->next();
  ASSERT_TRUE(folder && *folder);
  EXPECT_FALSE((*folder)->is_file);
  ASSERT_TRUE(reader->next());
  EXPECT_FALSE(reader->read_all(4999));

  auto again = infra::ZipReader::open(dir / "b.zip");
  EXPECT_EQ(*again->find_and_read("m.json", 100), "{\"k\":1}");
  auto third = infra::ZipReader::open(dir / "b.zip");
  EXPECT_EQ(*third->find_and_read("missing", 100), std::nullopt);

  fakes::write_file(dir / "not.zip", "plain text");
  EXPECT_FALSE(infra::ZipReader::open(dir / "not.zip"));
  EXPECT_FALSE(infra::ZipReader::open(dir / "missing.zip"));
}

TEST(Zip, EntryPathsStayInside) {
  const fs::path root = "/r";
  EXPECT_EQ(infra::entry_path_inside(root, "a/b.txt"), fs::path("/r/a/b.txt"));
  EXPECT_EQ(infra::entry_path_inside(root, "a\\b.txt"), fs::path("/r/a/b.txt"));
  EXPECT_EQ(infra::entry_path_inside(root, "a..b.txt"), fs::path("/r/a..b.txt"));
  for (const char* bad : {"../x", "a/../../x", "/tmp/x", "\\x", "..\\x", "", "a/.."}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(infra::entry_path_inside(root, bad), std::nullopt);
  }
}

}  // namespace
