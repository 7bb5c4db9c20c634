// The bounds of one unpack, and the writer that makes it undoable, on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fakes/temp_dir.hpp"
#include "infra/text.hpp"
#include "infra/unpack_bounds.hpp"
#include "infra/unpack_writer.hpp"

namespace {

namespace fs = std::filesystem;
namespace unpack = infra::unpack;

// An entry whose bytes come from a string, in pieces of at most `piece`.
unpack::ReadChunk bytes_of(std::string bytes, std::size_t piece = 7) {
  auto rest = std::make_shared<std::string>(std::move(bytes));
  return [rest, piece](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
    const std::size_t n = std::min({rest->size(), buffer.size(), piece});
    std::copy_n(rest->data(), n, buffer.data());
    rest->erase(0, n);
    return n;
  };
}

unpack::Limits generous() {
  return {.max_total_bytes = 1 << 20, .max_entries = 100, .max_ratio = 1000, .ratio_free_bytes = 0};
}

std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(e.path().lexically_relative(root).string() + (e.is_directory() ? "/" : ""));
  std::ranges::sort(out);
  return out;
}

TEST(UnpackBudget, EachBoundHoldsAtItsValueAndRefusesOnePast) {
  struct Case {
    const char* name;
    unpack::Limits limits;
    std::uint64_t archive_bytes;
    std::uint64_t allowed;  // bytes, or entries for the entry bound
    bool entries;
    std::string refusal;
  } cases[] = {
      {"total",
       {.max_total_bytes = 100, .max_entries = 9, .max_ratio = 1000, .ratio_free_bytes = 0},
       10,
       100,
       false,
       "архив pack.zip при распаковке больше 100 байт"},
      {"ratio",
       {.max_total_bytes = 1000, .max_entries = 9, .max_ratio = 5, .ratio_free_bytes = 0},
       10,
       50,
       false,
       "архив pack.zip при распаковке превышает свой размер (10 байт) больше чем в 5 раз"},
      {"ratio-free floor",
       {.max_total_bytes = 1000, .max_entries = 9, .max_ratio = 1, .ratio_free_bytes = 64},
       1,
       64,
       false,
       "архив pack.zip при распаковке превышает свой размер (1 байт) больше чем в 1 раз"},
      {"entries",
       {.max_total_bytes = 1000, .max_entries = 3, .max_ratio = 5, .ratio_free_bytes = 0},
       10,
       3,
       true,
       "в архиве pack.zip больше 3 файлов"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unpack::Budget budget("pack.zip", c.archive_bytes, c.limits);
    for (std::uint64_t i = 0; i < c.allowed; ++i)
      ASSERT_TRUE(c.entries ? budget.take_entry() : budget.take_bytes(1)) << i;
    auto past = c.entries ? budget.take_entry() : budget.take_bytes(1);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error(), c.refusal);
  }
  // A count that would wrap is still past every bound.
  unpack::Budget huge("pack.zip", ~0ull, {.max_total_bytes = ~0ull - 1, .max_entries = 1});
  ASSERT_TRUE(huge.take_bytes(~0ull - 1));
  EXPECT_FALSE(huge.take_bytes(~0ull));
}

TEST(UnpackBudget, SizesAreNamedInTheirLargestWholeUnit) {
  EXPECT_EQ(infra::text::size_text(8ull << 30), "8 ГиБ");
  EXPECT_EQ(infra::text::size_text(512ull << 20), "512 МиБ");
  EXPECT_EQ(infra::text::size_text(1536ull << 20), "1536 МиБ");
  EXPECT_EQ(infra::text::size_text(16 * 1024), "16 КиБ");
  EXPECT_EQ(infra::text::size_text(1025), "1025 байт");
  EXPECT_EQ(infra::text::size_text(0), "0 байт");
}

class UnpackWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::write_file(root / "kept.txt", "old kept");
    fakes::write_file(root / "config/options.txt", "old options");
    fs::create_directories(root / "empty");
  }
  fakes::TempDir dir;
  fs::path root = dir / "instance";
};

TEST_F(UnpackWriter, CommittedFilesReplaceAndAddWithNothingLeftAside) {
  {
    unpack::Writer writer(unpack::Budget("p.zip", 100, generous()));
    ASSERT_TRUE(writer.write_file(root / "config/options.txt", bytes_of("new options")));
    ASSERT_TRUE(writer.write_file(root / "a/b/c.txt", bytes_of("deep")));
    ASSERT_TRUE(writer.write_file(root / "a/b/c.txt", bytes_of("deeper")));  // the later wins
    EXPECT_EQ(writer.budget().entries(), 3u);
    EXPECT_EQ(writer.budget().bytes(), 21u);
    writer.commit();
  }
  EXPECT_EQ(fakes::read_file(root / "config/options.txt"), "new options");
  EXPECT_EQ(fakes::read_file(root / "a/b/c.txt"), "deeper");
  EXPECT_EQ(tree(root), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "config/",
                                                  "config/options.txt", "empty/", "kept.txt"}));
}

TEST_F(UnpackWriter, AnUnpackNotCommittedLeavesTheFolderAsItFoundIt) {
  const auto before = tree(root);
  const fs::path outside = dir / "outside.txt";
  fakes::write_file(outside, "not touched");
  fs::create_symlink(outside, root / "link.txt");
  {
    unpack::Writer writer(unpack::Budget("p.zip", 100, generous()));
    ASSERT_TRUE(writer.write_file(root / "config/options.txt", bytes_of("new")));
    ASSERT_TRUE(writer.write_file(root / "config/options.txt", bytes_of("newer")));
    ASSERT_TRUE(writer.write_file(root / "new/deep/file.txt", bytes_of("x")));
    // A link at a target is replaced, never written through.
    ASSERT_TRUE(writer.write_file(root / "link.txt", bytes_of("replaced")));
    EXPECT_EQ(fakes::read_file(outside), "not touched");
    ASSERT_TRUE(writer.ensure_folder(root / "made/by/unpack"));
    // A folder is never replaced by a file.
    auto folder = writer.write_file(root / "empty", bytes_of("x"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().step, unpack::Step::create_file);
  }  // gone without a commit
  EXPECT_EQ(fakes::read_file(root / "config/options.txt"), "old options");
  EXPECT_EQ(fs::read_symlink(root / "link.txt"), outside);
  fs::remove(root / "link.txt");
  EXPECT_EQ(tree(root), before);
}

TEST_F(UnpackWriter, AnEntryPastTheBoundStopsBeforeAnyOfItIsInPlace) {
  unpack::Writer writer(unpack::Budget(
      "bomb.zip", 1,
      {.max_total_bytes = 10, .max_entries = 2, .max_ratio = 1000, .ratio_free_bytes = 0}));
  ASSERT_TRUE(writer.write_file(root / "first.txt", bytes_of("12345")));
  auto bytes = writer.write_file(root / "second.txt", bytes_of("123456"));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().step, unpack::Step::copy);
  EXPECT_EQ(bytes.error().message, "архив bomb.zip при распаковке больше 10 байт");
  EXPECT_FALSE(fs::exists(root / "second.txt"));
  auto entries = writer.write_file(root / "third.txt", bytes_of(""));
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().step, unpack::Step::create_file);
  EXPECT_EQ(entries.error().message, "в архиве bomb.zip больше 2 файлов");
  // No temporary file of the refused entries is left beside the targets.
  EXPECT_EQ(tree(root), (std::vector<std::string>{"config/", "config/options.txt", "empty/",
                                                  "first.txt", "kept.txt"}));
  writer.roll_back();
  EXPECT_FALSE(fs::exists(root / "first.txt"));
}

TEST_F(UnpackWriter, AReadFailureIsTheCopyStepAndFilesTakeTheirMode) {
  unpack::Writer writer(unpack::Budget("p.zip", 100, generous()));
  auto failed = writer.write_file(root / "broken.txt",
                                  [](std::span<char>) -> std::expected<std::size_t, std::string> {
                                    return std::unexpected(std::string("crc mismatch"));
                                  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().step, unpack::Step::copy);
  EXPECT_EQ(failed.error().message, "crc mismatch");
  EXPECT_FALSE(fs::exists(root / "broken.txt"));
  fakes::write_file(root / "blocker", "a file where a folder is wanted");
  auto folder = writer.write_file(root / "blocker/x.txt", bytes_of("x"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().step, unpack::Step::make_folder);

  // The mode given, less the umask (not a fixed 0644).
  const mode_t mask = ::umask(002);
  ASSERT_TRUE(writer.write_file(root / "lib.so", bytes_of("x"), 0666));
  ::umask(mask);
  struct ::stat st {};
  ASSERT_EQ(::stat((root / "lib.so").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  writer.commit();
}

}  // namespace
