// What a disk makes of the names an unpack places: on a disk that takes two spellings for one
// name, no entry of an archive silently replaces another, and a name the disk refuses is named.
// Each case runs on a disk of FAT's rules standing in through the seam, and on real FAT32 and
// exFAT where they can be mounted.
#include <gtest/gtest.h>

#include "fakes/fat_mount.hpp"
#include "fakes/fat_rules_disk.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/name_fold.hpp"
#include "infra/unpack_writer.hpp"

namespace {

namespace fs = std::filesystem;
namespace unpack = infra::unpack;
using fakes::FatRulesDisk;

unpack::ReadChunk entry_bytes(std::string bytes) {
  auto rest = std::make_shared<std::string>(std::move(bytes));
  return [rest](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
    const std::size_t n = std::min(rest->size(), buffer.size());
    std::copy_n(rest->data(), n, buffer.data());
    rest->erase(0, n);
    return n;
  };
}

unpack::Budget names_budget() {
  return unpack::Budget("pack.zip", 1 << 20,
                        {.max_total_bytes = 1 << 30, .max_entries = 100'000, .max_ratio = 1000});
}

std::vector<std::string> folder_tree(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.push_back(e.path().lexically_relative(root).string() + (e.is_directory() ? "/" : "=") +
                  (e.is_directory() ? "" : fakes::read_file(e.path())));
  std::ranges::sort(out);
  return out;
}

std::vector<std::string> spelled_as_the_disk_compares(std::vector<std::string> names,
                                                      bool insensitive) {
  if (insensitive)
    for (std::string& name : names)
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::ranges::sort(names);
  return names;
}

struct Entry {
  std::string name;
  std::string bytes;
};

struct Case {
  const char* name;
  std::vector<Entry> before;  // files in the folder before the unpack
  std::vector<Entry> entries;
  // What the folder holds once the unpack is committed, on a disk that keeps letter case apart
  // and on one that does not; empty where the unpack is refused there.
  std::vector<std::string> case_sensitive;
  std::vector<std::string> case_insensitive;
  std::string refused_entry;  // on the case-insensitive disk
  std::string refusal;
};

const Case CASES[] = {
    {"two spellings of one name",
     {},
     {{"config/Case.txt", "upper"}, {"config/case.txt", "lower"}},
     {"config/", "config/Case.txt=upper", "config/case.txt=lower"},
     {},
     "config/case.txt",
     "на этом диске это тот же файл, что и config/Case.txt"},
    {"one name twice: the later wins",
     {},
     {{"config/a.txt", "first"}, {"config/a.txt", "second"}},
     {"config/", "config/a.txt=second"},
     {"config/", "config/a.txt=second"},
     "",
     ""},
    {"a file there before under another spelling is replaced",
     {{"config/Options.txt", "old"}},
     {{"config/options.txt", "new"}},
     {"config/", "config/Options.txt=old", "config/options.txt=new"},
     {"config/", "config/options.txt=new"},
     "",
     ""},
    {"the spelling of an earlier entry, after it replaced a file of a third",
     {{"config/CASE.txt", "old"}},
     {{"config/Case.txt", "upper"}, {"config/b.txt", "b"}, {"config/case.txt", "lower"}},
     {"config/", "config/CASE.txt=old", "config/Case.txt=upper", "config/b.txt=b",
      "config/case.txt=lower"},
     {},
     "config/case.txt",
     "на этом диске это тот же файл, что и config/Case.txt"},
};

class UnpackNames : public ::testing::Test {
 protected:
  // Unpacks the case's entries into `root` and commits; the tree after, or the refusal with
  // the tree left after the writer went.
  void run(const Case& c, const fs::path& root, bool insensitive) {
    fs::create_directories(root);
    for (const Entry& e : c.before) fakes::write_file(root / e.name, e.bytes);
    const auto before = folder_tree(root);
    std::optional<unpack::WriteError> refused;
    {
      unpack::Writer writer(names_budget(), root);
      for (const Entry& e : c.entries) {
        auto written = writer.write_file(root / e.name, entry_bytes(e.bytes));
        if (!written) {
          refused = written.error();
          break;
        }
      }
      if (!refused) writer.commit();
    }
    const auto& wanted = insensitive ? c.case_insensitive : c.case_sensitive;
    if (wanted.empty()) {
      ASSERT_TRUE(refused) << "the unpack merged two names";
      EXPECT_EQ(refused->step, unpack::Step::create_file);
      EXPECT_EQ(refused->entry, c.refused_entry);
      EXPECT_EQ(refused->message, c.refusal);
      // A file put back takes the spelling of the entry that had replaced it; on such a disk
      // that is still the same name.
      EXPECT_EQ(spelled_as_the_disk_compares(folder_tree(root), insensitive),
                spelled_as_the_disk_compares(before, insensitive))
          << "a refused unpack leaves the folder as it was";
    } else {
      ASSERT_FALSE(refused) << refused->entry << ": " << refused->message;
      EXPECT_EQ(folder_tree(root), wanted);
    }
  }
  fakes::TempDir dir;
};

TEST_F(UnpackNames, NamesTheDiskTakesForOneAreRefusedByNameAndOthersLandAsBefore) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("this disk, case-sensitive");
      run(c, dir / c.name / "sensitive", false);
    }
    FatRulesDisk disk(FatRulesDisk::Case::insensitive);
    SCOPED_TRACE("FAT's rules, case-insensitive");
    run(c, dir / c.name / "insensitive", true);
  }
}

// A name the disk refuses (":" on FAT): the entry is named and nothing of the unpack stays.
std::optional<unpack::WriteError> refused_name(const fs::path& root) {
  fs::create_directories(root);
  std::optional<unpack::WriteError> refused;
  {
    unpack::Writer writer(names_budget(), root);
    EXPECT_TRUE(writer.write_file(root / "config/ok.txt", entry_bytes("ok")));
    auto written = writer.write_file(root / "config/a:b.txt", entry_bytes("x"));
    if (!written) refused = written.error();
  }
  EXPECT_TRUE(fs::is_empty(root)) << "a refused unpack leaves nothing";
  return refused;
}

TEST_F(UnpackNames, ANameTheDiskRefusesIsNamedAndLeavesNothing) {
  FatRulesDisk disk(FatRulesDisk::Case::sensitive);
  auto refused = refused_name(dir / "seam");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->entry, "config/a:b.txt");
  EXPECT_EQ(refused->step, unpack::Step::create_file);
}

TEST_F(UnpackNames, OnRealFatAndExfat) {
  for (auto kind : {fakes::FatMount::Kind::exfat, fakes::FatMount::Kind::fat32}) {
    const char* label = kind == fakes::FatMount::Kind::exfat ? "exFAT" : "FAT32";
    SCOPED_TRACE(label);
    fakes::FatMount disk(kind);
    if (!disk.mounted()) {
      GTEST_SKIP() << "cannot mount " << label << " here (" << disk.why()
                   << "); the other UnpackNames cases carry the proof on a disk of FAT's rules";
    }
    for (const Case& c : CASES) {
      SCOPED_TRACE(c.name);
      run(c, disk.path() / std::to_string(&c - CASES), true);
    }
    // Folders are names too: Config/ and config/ are one folder there.
    const fs::path root = disk.path() / "folders";
    fs::create_directories(root);
    {
      unpack::Writer writer(names_budget(), root);
      ASSERT_TRUE(writer.write_file(root / "Config/a.txt", entry_bytes("upper")));
      auto second = writer.write_file(root / "config/a.txt", entry_bytes("lower"));
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error().entry, "config/a.txt");
      EXPECT_EQ(second.error().message, "на этом диске это тот же файл, что и Config/a.txt");
    }
    auto refused = refused_name(disk.path() / "refused");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->entry, "config/a:b.txt");
  }
}

TEST(NameFoldKey, OneKeyForSpellingsSomeDiskTakesForOne) {
  const std::pair<const char*, const char*> same[] = {
      {"config/Case.txt", "config/case.txt"},
      {"Config/A.TXT", "config/a.txt"},
      {"caf\u00e9.txt", "cafe\u0301.txt"},  // composed and decomposed
      {"\u0131.txt", "I.txt"},              // dotless i, which an upcase table makes I
      {"name.", "name"},                    // FAT drops a name's final dots and spaces
      {"dir. /x", "dir/x"},
  };
  for (const auto& [a, b] : same)
    EXPECT_EQ(infra::name_fold_key(a), infra::name_fold_key(b)) << a << " | " << b;
  const std::pair<const char*, const char*> apart[] = {
      {"config/a.txt", "config/b.txt"},
      {"a/bc", "ab/c"},
      {"mods/x.jar", "mods/x.jar.disabled"},
  };
  for (const auto& [a, b] : apart)
    EXPECT_NE(infra::name_fold_key(a), infra::name_fold_key(b)) << a << " | " << b;
}

}  // namespace
