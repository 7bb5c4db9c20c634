// The bounds of one unpack, and the writer that makes it undoable, on real files.
#include <gtest/gtest.h>
#include <malloc.h>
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
  // The unread rest sits behind a shared pointer, so copies of the reader go on from one position
  // and the lambda can shorten it without being mutable.
  auto rest = std::make_shared<std::string>(std::move(bytes));
  return [rest, piece](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
    // With pieces of 7 and a buffer that has room, "new options" comes as 7 bytes, then 4, and
    // later calls give 0.
    const std::size_t n = std::min({rest->size(), buffer.size(), piece});
    std::copy_n(rest->data(), n, buffer.data());
    rest->erase(0, n);
    return n;
  };
}

unpack::Limits generous() {
  return {.max_total_bytes = 1 << 20, .max_entries = 100, .max_ratio = 1000, .ratio_free_bytes = 0};
}

// Heap bytes in use, mapped blocks included.
std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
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
    // The ratio bound is archive_bytes times max_ratio, 10 * 5 = 50. In the floor case that
    // product is 1, but the 64 free bytes are larger, so 64 pass and the 65th is refused.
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
       "в архиве pack.zip больше 3 файлов и папок"},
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
  // The two amounts add up to 2^64 - 3 after wrapping, which is below the bound of 2^64 - 2, so a
  // check on the plain sum would let the second one through.
  ASSERT_TRUE(huge.take_bytes(~0ull - 1));
  EXPECT_FALSE(huge.take_bytes(~0ull));
}

TEST(UnpackBudget, SizesAreNamedInTheirLargestWholeUnit) {
  EXPECT_EQ(infra::text::size_text(8ull << 30), "8 ГиБ");
  EXPECT_EQ(infra::text::size_text(512ull << 20), "512 МиБ");
  // 1.5 GiB is no whole number of GiB, so it stays in MiB; likewise 1025 bytes do not become 1
  // KiB.
  EXPECT_EQ(infra::text::size_text(1536ull << 20), "1536 МиБ");
  EXPECT_EQ(infra::text::size_text(16 * 1024), "16 КиБ");
  EXPECT_EQ(infra::text::size_text(1025), "1025 байт");
  EXPECT_EQ(infra::text::size_text(0), "0 байт");
}

// Gives each test a folder that already holds two files and an empty folder, so that replacing,
// adding and undoing can be told apart. The writer's root is that folder inside the temporary
// directory, which leaves room beside it for files the unpack must not reach.
class UnpackWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::write_file(root / "kept.txt", "old kept");
    fakes::write_file(root / "config/options.txt", "old options");
    fs::create_directories(root / "empty");
  }
  fakes::TempDir dir;
  // Built from dir, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  fs::path root = dir / "instance";
};

TEST_F(UnpackWriter, CommittedFilesReplaceAndAddWithNothingLeftAside) {
  {
    unpack::Writer writer(unpack::Budget("p.zip", 100, generous()), root);
    ASSERT_TRUE(writer.write_file(root / "config/options.txt", bytes_of("new options")));
    ASSERT_TRUE(writer.write_file(root / "a/b/c.txt", bytes_of("deep")));
    ASSERT_TRUE(writer.write_file(root / "a/b/c.txt", bytes_of("deeper")));  // the later wins
    // options.txt is 1, a/, a/b/ and c.txt make 4, and the second write of c.txt is the fifth: a
    // replaced entry keeps its charge. The bytes likewise add up to 11 + 4 + 6 = 21.
    EXPECT_EQ(writer.budget().entries(), 5u);  // the folders a/ and a/b/ count too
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
  // Made after the snapshot in before, which is why the link is taken away again ahead of the last
  // comparison.
  fs::create_symlink(outside, root / "link.txt");
  {
    unpack::Writer writer(unpack::Budget("p.zip", 100, generous()), root);
    ASSERT_TRUE(writer.write_file(root / "config/options.txt", bytes_of("new")));
    // A second write over the same target must not make "new" the content to go back to; the undo
    // has to reach "old options".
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
  unpack::Writer writer(
      unpack::Budget(
          "bomb.zip", 1,
          {.max_total_bytes = 10, .max_entries = 2, .max_ratio = 1000, .ratio_free_bytes = 0}),
      root);
  ASSERT_TRUE(writer.write_file(root / "first.txt", bytes_of("12345")));
  auto bytes = writer.write_file(root / "second.txt", bytes_of("123456"));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().step, unpack::Step::copy);
  EXPECT_EQ(bytes.error().message, "архив bomb.zip при распаковке больше 10 байт");
  EXPECT_FALSE(fs::exists(root / "second.txt"));
  // The refused second entry still counts, so this one is the third against a bound of 2. It fails
  // before any copying, hence the create_file step.
  auto entries = writer.write_file(root / "third.txt", bytes_of(""));
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().step, unpack::Step::create_file);
  EXPECT_EQ(entries.error().message, "в архиве bomb.zip больше 2 файлов и папок");
  // No temporary file of the refused entries is left beside the targets.
  EXPECT_EQ(tree(root), (std::vector<std::string>{"config/", "config/options.txt", "empty/",
                                                  "first.txt", "kept.txt"}));
  writer.roll_back();
  EXPECT_FALSE(fs::exists(root / "first.txt"));
}

TEST_F(UnpackWriter, AReadFailureIsTheCopyStepAndFilesTakeTheirMode) {
  unpack::Writer writer(unpack::Budget("p.zip", 100, generous()), root);
  auto failed = writer.write_file(root / "broken.txt",
                                  [](std::span<char>) -> std::expected<std::size_t, std::string> {
                                    return std::unexpected(std::string("crc mismatch"));
                                  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().step, unpack::Step::copy);
  EXPECT_EQ(failed.error().message, "crc mismatch");
  EXPECT_FALSE(fs::exists(root / "broken.txt"));
  fakes::write_file(root / "blocker", "a file where a folder is wanted");
  // blocker is a file, so no folder can be made under that name, and the failure is reported as
  // the make_folder step.
  auto folder = writer.write_file(root / "blocker/x.txt", bytes_of("x"));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().step, unpack::Step::make_folder);

  // The mode given, less the umask (not a fixed 0644).
  const mode_t mask = ::umask(002);
  // 0666 less 002 is 0664. The umask belongs to the whole process, so it is put back right after
  // the write.
  ASSERT_TRUE(writer.write_file(root / "lib.so", bytes_of("x"), 0666));
  ::umask(mask);
  struct ::stat st {};
  ASSERT_EQ(::stat((root / "lib.so").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  writer.commit();
}

TEST_F(UnpackWriter, FoldersCountAsEntriesAndNamesAreHeldToTheirDepthAndLength) {
  const auto before = tree(root);
  {
    unpack::Writer writer(
        unpack::Budget("deep.zip", 100,
                       {.max_total_bytes = 1 << 20, .max_entries = 4, .max_ratio = 1000}),
        root);
    ASSERT_TRUE(writer.write_file(root / "config/new.txt", bytes_of("x")));  // its folder is there
    ASSERT_TRUE(writer.write_file(root / "a/b/c.txt", bytes_of("x")));       // a/, a/b/ and c.txt
    EXPECT_EQ(writer.budget().entries(), 4u);
    auto past = writer.write_file(root / "a/b/d.txt", bytes_of("x"));
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "в архиве deep.zip больше 4 файлов и папок");
    auto folder = writer.ensure_folder(root / "a/e");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "в архиве deep.zip больше 4 файлов и папок");
  }  // the folders go with the files
  EXPECT_EQ(tree(root), before);

  // Gives a path of exactly that many names, the last included: nested(3, "a") is "a/a/a", as the
  // loop adds one fewer than levels.
  const auto nested = [](std::size_t levels, const std::string& name) {
    std::string path;
    for (std::size_t i = 1; i < levels; ++i) path += name + "/";
    return path + name;
  };
  unpack::Writer writer(unpack::Budget("deep.zip", 100, generous()), root);
  // Depth is counted below root and includes the file itself, so the deepest path allowed is
  // MAX_DEPTH - 1 new folders and a file, which makes MAX_DEPTH entries.
  ASSERT_TRUE(writer.write_file(root / nested(unpack::MAX_DEPTH, "a"), bytes_of("x")));
  EXPECT_EQ(writer.budget().entries(), unpack::MAX_DEPTH);
  const struct {
    std::string name;
    bool folder;
    std::string refusal;
  } refused[] = {
      {nested(unpack::MAX_DEPTH + 1, "b"), false, "в архиве deep.zip есть путь глубже 64 уровней"},
      {nested(unpack::MAX_DEPTH + 1, "c"), true, "в архиве deep.zip есть путь глубже 64 уровней"},
      {nested(20, std::string(250, 'd')), false, "в архиве deep.zip есть путь длиннее 4095 байт"},
  };
  // The long path has only 20 levels and names of 250 bytes, within the depth bound and the usual
  // 255 per name; 20 * 250 + 19 slashes = 5019 bytes is what passes 4095.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.refusal);
    if (c.folder) {
      auto made = writer.ensure_folder(root / c.name);
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error(), c.refusal);
    } else {
      auto written = writer.write_file(root / c.name, bytes_of("x"));
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().step, unpack::Step::create_file);
      EXPECT_EQ(written.error().message, c.refusal);
    }
  }
  EXPECT_EQ(writer.budget().entries(), unpack::MAX_DEPTH);  // nothing of them was made
  EXPECT_FALSE(fs::exists(root / "b"));
  EXPECT_FALSE(fs::exists(root / "c"));
  auto outside = writer.write_file(dir / "beside.txt", bytes_of("x"));
  ASSERT_FALSE(outside);
  EXPECT_FALSE(fs::exists(dir / "beside.txt"));
}

class ManyEntries : public UnpackWriter {
 protected:
  static constexpr int FILES = 4000;
  // Spreads the files over 40 folders of 100 each; files whose number is a multiple of 10 fall
  // into folders 0, 10, 20 and 30.
  static std::string name(int i) {
    return "folder-" + std::to_string(i % 40) + "/file-" + std::to_string(i) + ".txt";
  }
  // Every file once, every 10th over an old one, and some twice: names whose first write is
  // among the oldest steps when the last is taken. Gives the heap it grew by, per entry (all
  // ones when a write failed).
  std::size_t write_all(unpack::Writer& writer) {
    // Done ahead of the first heap reading, so that what is allocated once for the first write is
    // not counted as growth per entry.
    if (!writer.write_file(root / "warm-up.txt", bytes_of("x"))) return ~0u;
    const std::size_t heap_before = heap_in_use();
    for (int i = 0; i < FILES; ++i) {
      if (!writer.write_file(root / name(i), bytes_of("new " + std::to_string(i)))) return ~0u;
      // Goes back to an earlier name: at i = 3900 it is file 1950. Over the loop the multiples of
      // 50 below 2000 are written a second time, 40 in all.
      if (i % 100 == 0 && !writer.write_file(root / name(i / 2), bytes_of("again"))) return ~0u;
    }
    for (const auto& entry : tree(root))
      EXPECT_EQ(entry.find(".unpack-journal"), std::string::npos);
    const std::size_t after = heap_in_use();
    // Both readings are unsigned, so a smaller heap is taken as 0 instead of wrapping. The
    // callers' limit of under 64 per entry allows less than 256,000 bytes over the 4000 files.
    return (after > heap_before ? after - heap_before : 0) / FILES;
  }
  void SetUp() override {
    UnpackWriter::SetUp();
    for (int i = 0; i < FILES; i += 10)
      fakes::write_file(root / name(i), "old " + std::to_string(i));
  }
  // Leaves room for the whole run: the warm-up file, 4000 files, 40 second writes and 36 new
  // folders make 4077 entries of 8000.
  unpack::Budget budget() const {
    return unpack::Budget(
        "many.zip", 1 << 20,
        {.max_total_bytes = 1 << 30, .max_entries = 2 * FILES, .max_ratio = 1000});
  }
};

TEST_F(ManyEntries, AreUndoneWholeWithAFixedMemory) {
  const auto before = tree(root);
  {
    unpack::Writer writer(budget(), root);
    // What the undo needs beyond its last few KiB is kept on disk, not in memory.
    EXPECT_LT(write_all(writer), 64u);
  }
  EXPECT_EQ(tree(root), before);
  // The tree lists names only, so the old contents are checked apart. File 50 was replaced twice,
  // by "new 50" and "again", and must be back at "old 50".
  for (int i = 0; i < FILES; i += 10)
    EXPECT_EQ(fakes::read_file(root / name(i)), "old " + std::to_string(i));
}

TEST_F(ManyEntries, AreKeptWholeWithNothingSetAside) {
  {
    unpack::Writer writer(budget(), root);
    EXPECT_LT(write_all(writer), 64u);
    writer.commit();
  }
  for (int i = 0; i < FILES; ++i)
    EXPECT_EQ(fakes::read_file(root / name(i)),
              i % 50 == 0 && i < FILES / 2 ? "again" : "new " + std::to_string(i));
  // The prefix is wider than the journal's name, so a set-aside file whose name holds it is caught
  // too.
  for (const auto& entry : tree(root)) EXPECT_EQ(entry.find(".unpack-"), std::string::npos);
}

}  // namespace
