/*
 * Checks the zip writer and reader against each other and against archives built or inspected by
 * the fakes. The round trip goes from add_entry or begin_entry through finish to entries_of, which
 * walks an archive to its end. Other tests cover size limits, the search for a single entry and
 * the mapping of entry names to paths under a root. The name tests repeat their work in each
 * locale, since neither the stored bytes nor the names given back may depend on it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "infra/zip_reader.hpp"
#include "infra/zip_writer.hpp"
#include "services/game/install/zip_builder.hpp"

namespace {

namespace fs = std::filesystem;

// O_EXCL makes the open fail on a path that already exists, so each archive needs a path of its
// own. The returned UniqueFd owns the descriptor.
infra::UniqueFd create(const fs::path& path) {
  return infra::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

// Uses EXPECT and not ASSERT, because a fatal assertion can return only from a void function.
// After a failed open the loop is skipped and the list is empty.
std::vector<std::pair<std::string, std::string>> entries_of(const fs::path& zip) {
  auto reader = infra::ZipReader::open(zip);
  EXPECT_TRUE(reader) << reader.error();
  std::vector<std::pair<std::string, std::string>> out;
  while (reader) {
    auto header = reader->next();
    EXPECT_TRUE(header) << header.error();
    // next() has three outcomes: an error, an empty optional at the end of the archive, or a
    // header. The first two end the walk.
    if (!header || !*header) break;
    // The limit is 1048576 bytes, above the largest entry written here, which has 300000.
    auto bytes = reader->read_all(1 << 20);
    EXPECT_TRUE(bytes) << bytes.error();
    // A failed read still adds its entry, with empty content, so the names and their count stay
    // comparable.
    out.emplace_back((*header)->name, bytes.value_or(""));
  }
  return out;
}

TEST(Zip, WrittenEntriesReadBackInOrder) {
  fakes::TempDir dir;
  const fs::path file = dir / "a.zip";
  auto zip = infra::ZipWriter::to_file(create(file));
  ASSERT_TRUE(zip) << zip.error();
  // One repeated character deflates to very little. The size check at the end allows 10000 bytes
  // for the whole archive, a thirtieth of this content, so storing it uncompressed would fail.
  const std::string big(300000, 'x');
  ASSERT_TRUE(zip->add_entry("first.json", "{}", 1700000000));
  ASSERT_TRUE(zip->add_entry("dir/Ж.txt", big, 1700000000));
  // A file that shrank after its size was taken: the entry holds what was written.
  ASSERT_TRUE(zip->begin_entry("shrunk.bin", 10, 1700000000));
  // Five of the ten announced bytes are written, and the next add_entry follows directly, with no
  // call to end this entry.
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
  // The entry holds 5000 bytes, one more than allowed: read_all reports an error and does not hand
  // back a cut-off body.
  EXPECT_FALSE(reader->read_all(4999));

  // Each search gets a fresh reader, as the first has already moved past its opening entries.
  auto again = infra::ZipReader::open(dir / "b.zip");
  EXPECT_EQ(*again->find_and_read("m.json", 100), "{\"k\":1}");
  auto third = infra::ZipReader::open(dir / "b.zip");
  // An absent name is a successful answer holding nullopt, not an error; the outer dereference
  // relies on that.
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
  // A backslash counts as a separator, so "\\x" is refused as absolute and "..\\x" as climbing
  // out. "a/.." never leaves the root but names the root itself, and is refused like the empty
  // name.
  for (const char* bad : {"../x", "a/../../x", "/tmp/x", "\\x", "..\\x", "", "a/.."}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(infra::entry_path_inside(root, bad), std::nullopt);
  }
}

// Entry names in and out under the C locale and under a UTF-8 one: the same UTF-8 bytes either
// way, flagged as UTF-8 in both headers when they are not ASCII.
const std::string UNICODE_NAME = "config/Ünïcode настройки.txt";

std::vector<std::string> names_read_back(const fs::path& zip) {
  std::vector<std::string> names;
  for (auto& [name, content] : entries_of(zip)) names.push_back(name);
  return names;
}

TEST(ZipNames, WrittenNamesAreUtf8FlaggedWhenNotAsciiAndMustBeUtf8) {
  fakes::TempDir dir;
  fakes::in_each_locale([&](const std::string& locale) {
    // The folder is shared by all the locales and create() refuses an existing file, hence the
    // locale in the name.
    const fs::path file = dir / ("names-" + locale + ".zip");
    auto zip = infra::ZipWriter::to_file(create(file));
    ASSERT_TRUE(zip) << zip.error();
    ASSERT_TRUE(zip->add_entry(UNICODE_NAME, "a", 1700000000));
    // A name that is not UTF-8 cannot be stored under the flag; the archive goes on without it.
    EXPECT_FALSE(zip->add_entry("bad/\xff.txt", "x", 1700000000));
    EXPECT_EQ(zip->failure_message(), "invalid Zip archive: entry name is not valid UTF-8");
    ASSERT_TRUE(zip->add_entry("plain.txt", "b", 1700000000));
    ASSERT_TRUE(zip->finish());

    const auto stored = fakes::stored_names(fakes::read_file(file));
    // Two entries, not three: the refused name left no header behind.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, UNICODE_NAME);
    EXPECT_TRUE(stored[0].local_flags & fakes::ZIP_UTF8_FLAG);
    EXPECT_TRUE(stored[0].central_flags & fakes::ZIP_UTF8_FLAG);
    EXPECT_EQ(stored[1].name, "plain.txt");
    EXPECT_FALSE(stored[1].local_flags & fakes::ZIP_UTF8_FLAG);
    EXPECT_FALSE(stored[1].central_flags & fakes::ZIP_UTF8_FLAG);
    // Another tool reads a name without the flag as CP437.
    EXPECT_EQ(fakes::names_read_by_python(file),
              (std::vector<std::string>{UNICODE_NAME, "plain.txt"}));
    EXPECT_EQ(names_read_back(file), (std::vector<std::string>{UNICODE_NAME, "plain.txt"}));
  });
}

TEST(ZipNames, ReadNamesAreTheStoredBytesWithOrWithoutTheFlag) {
  fakes::TempDir dir;
  // The second name is UTF-8 without the flag, and the third holds a lone \x9a, which is not UTF-8
  // at all. Both must come back byte for byte.
  fakes::write_file(dir / "in.zip",
                    fakes::raw_zip({{"config/Ünïcode.txt", "a", fakes::ZIP_UTF8_FLAG},
                                    {"config/настройки.txt", "b"},
                                    {"legacy/\x9a.txt", "c"},
                                    {"plain.txt", "d"}}));
  fakes::write_file(
      dir / "bad.zip",
      fakes::raw_zip({{"bad/\xff\xfe.txt", "e", fakes::ZIP_UTF8_FLAG}, {"after.txt", "f"}}));
  fakes::in_each_locale([&](const std::string&) {
    EXPECT_EQ(names_read_back(dir / "in.zip"),
              (std::vector<std::string>{"config/Ünïcode.txt", "config/настройки.txt",
                                        "legacy/\x9a.txt", "plain.txt"}));
    // A name flagged UTF-8 that is not cannot be given; the entry is an error, not a blank.
    auto reader = infra::ZipReader::open(dir / "bad.zip");
    // Opening succeeds; the bad name shows up only when next() reaches its entry.
    ASSERT_TRUE(reader) << reader.error();
    auto header = reader->next();
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), "entry name is not valid UTF-8");
  });
}

}  // namespace
