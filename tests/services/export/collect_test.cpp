// The build's file tree and the collected file list of a selection, on real folders.
#include "services/export/collect.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"
#include "services/export/file_tree.hpp"
#include "services/export/rel_path.hpp"

namespace {

namespace fs = std::filesystem;
namespace ex = services::build_export;

// Keeps the order of the collected list, so the comparisons below check sorting as well as
// membership.
std::vector<std::string> collected_relatives(const std::vector<ex::CollectedFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.relative);
  return out;
}

// Every test starts from the same twelve files. Each file holds its own relative path as content,
// so its expected size is the length of that path. The build is a subfolder of the temporary one,
// which leaves room beside it for files that lie outside the build.
class ExportCollect : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* rel :
         {"config.json", "config.json.bak", "options.txt", "mods/a.jar", "mods/b.jar.disabled",
          "config/x.cfg", "config/somemod/config.json", "logs/latest.log", "crash-reports/c.txt",
          "debug.log", "qrnl-last-launch-args.txt", ".launcher/item-metadata/mods.json"})
      fakes::write_file(root() / rel, rel);
  }
  fs::path root() const { return dir.path() / "build"; }
  std::vector<std::string> collect(const std::vector<std::string>& selected,
                                   const std::vector<std::string>& user, std::string_view format) {
    // User patterns pass through merge_ignores first, so the format decides whether default
    // ignores apply. A failed collection is recorded as a test failure and gives an empty list,
    // since a function that returns a value cannot use ASSERT.
    auto files = ex::collect_files(root(), selected, ex::merge_ignores(user, format));
    EXPECT_TRUE(files) << files.error();
    return files ? collected_relatives(*files) : std::vector<std::string>{};
  }
  fakes::TempDir dir;
};

TEST_F(ExportCollect, TreeListsEverythingInLowerCaseNameOrderWithFolderSizes) {
  const fs::path tree = dir.path() / "tree";
  fakes::write_file(tree / "config.json", "{}");
  fakes::write_file(tree / "Mods/a/x", "1");
  fakes::write_file(tree / "Mods/a/b/y", "22");
  fakes::write_file(tree / "Mods/z", "333");
  fs::create_directories(tree / "logs");
  fakes::write_file(tree / "a\\b.txt", "");
  // A link to a file of the tree is that file; links to folders and out of the tree are not.
  fs::create_symlink(tree / "config.json", tree / "link.json");
  fs::create_directory_symlink(tree / "Mods", tree / "mods-link");
  fakes::write_file(dir.path() / "outside.txt", "out");
  fs::create_symlink(dir.path() / "outside.txt", tree / "out-link.txt");

  auto nodes = ex::scan_dir(tree, tree);
  ASSERT_TRUE(nodes) << nodes.error();
  std::vector<std::string> names;
  for (const auto& n : *nodes) names.push_back(n.name);
  // Sorting ignores case, so logs comes before Mods, although a plain byte comparison would put
  // the capital M first. The folder link and the link out of the tree are absent.
  EXPECT_EQ(names,
            (std::vector<std::string>{"a\\b.txt", "config.json", "link.json", "logs", "Mods"}));
  // The link reports the two bytes of the config.json it leads to.
  EXPECT_EQ((*nodes)[2].size, 2u);
  // The path turns the backslash into a slash while the name, checked above, keeps it.
  EXPECT_EQ((*nodes)[0].path, "a/b.txt");
  EXPECT_FALSE((*nodes)[1].children.has_value());
  // An empty folder has an empty list of children, whereas a file has none at all, which the JSON
  // below writes as null.
  EXPECT_EQ((*nodes)[3].children, std::vector<ex::FileNode>{});
  const ex::FileNode& mods = (*nodes)[4];
  EXPECT_TRUE(mods.is_dir);
  // Folder sizes add up through all levels: 1 + 2 bytes in Mods/a and 3 in Mods/z make 6.
  EXPECT_EQ(mods.size, 6u);
  EXPECT_EQ(mods.children->front().path, "Mods/a");
  EXPECT_EQ(mods.children->front().size, 3u);
  EXPECT_EQ(
      ::json::write_compact((*nodes)[1]),
      R"({"path":"config.json","name":"config.json","is_dir":false,"size":2,"children":null})");

  const fs::path empty = dir.path() / "empty";
  fs::create_directories(empty);
  EXPECT_EQ(ex::scan_dir(empty, empty), std::vector<ex::FileNode>{});
}

TEST_F(ExportCollect, RelativePathsOfTheExport) {
  EXPECT_EQ(ex::to_rel_slash("/r/b", "/r/b/mods/a.jar"), "mods/a.jar");
  EXPECT_EQ(ex::to_rel_slash("/r/b/", "/r/b/x"), "x");
  EXPECT_EQ(ex::to_rel_slash("/r/b", "/r/b"), ".");
  // The prefix is matched by whole path components: /r/bc starts with the text /r/b but is not
  // inside it.
  EXPECT_EQ(ex::to_rel_slash("/r/b", "/r/bc/x"), std::unexpected(std::string("Bad prefix")));
  EXPECT_EQ(ex::to_rel_slash("/r", std::string("/r/\xff")),
            std::unexpected(std::string("Invalid UTF-8")));
}

TEST_F(ExportCollect, MergedIgnoresPutTheDefaultsFirstWithoutRepeats) {
  const auto merged = ex::merge_ignores({"  mods/*.disabled ", "", "config.json"}, "mrpack");
  // Of the three user patterns only one is new: the blank one is dropped and config.json is
  // already among the defaults. The survivor is stored trimmed.
  ASSERT_EQ(merged.size(), ex::MRPACK_DEFAULT_IGNORES.size() + 1);
  EXPECT_EQ(merged.back(), "mods/*.disabled");
  EXPECT_EQ(merged.front(), "config.json");
  EXPECT_EQ(ex::merge_ignores({"a", "a"}, "zip"), std::vector<std::string>{"a"});
}

TEST_F(ExportCollect, DefaultIgnoresOfAPackAndNoneForAZip) {
  // The defaults leave four of the twelve files; a ZIP has no defaults and takes them all.
  EXPECT_EQ(collect({"."}, {}, "mrpack"),
            (std::vector<std::string>{"config/x.cfg", "mods/a.jar", "mods/b.jar.disabled",
                                      "options.txt"}));
  EXPECT_EQ(collect({"."}, {}, "zip").size(), 12u);
  // A pattern without a slash applies at any depth, so !config.json brings back both the top file
  // and the one in config/somemod. It does not bring back config.json.bak.
  EXPECT_EQ(collect({"."}, {"mods/*.disabled", "!config.json"}, "mrpack"),
            (std::vector<std::string>{"config.json", "config/somemod/config.json", "config/x.cfg",
                                      "mods/a.jar", "options.txt"}));
}

TEST_F(ExportCollect, ReincludeInsideAnExcludedFolderOnlyWorksWhenSelectedDirectly) {
  // The walk does not enter an excluded folder, so the file in logs is never tested against the
  // re-include and the count stays at the default four.
  EXPECT_EQ(collect({"."}, {"!logs/latest.log"}, "mrpack").size(), 4u);
  // Selected by its own path, the file is matched directly and the later re-include wins. Without
  // that pattern, as the next check shows, a direct selection does not get round the ignores.
  EXPECT_EQ(collect({"logs/latest.log"}, {"!logs/latest.log"}, "mrpack"),
            std::vector<std::string>{"logs/latest.log"});
  EXPECT_EQ(collect({"logs/latest.log"}, {}, "mrpack"), std::vector<std::string>{});
}

TEST_F(ExportCollect, SelectionIsNormalisedDeduplicatedAndKeptInside) {
  // Outer slashes and blanks are stripped before comparing, and overlapping selections give each
  // file once.
  EXPECT_EQ(collect({"mods", "mods/a.jar", "/mods/", " mods/a.jar "}, {}, "zip"),
            (std::vector<std::string>{"mods/a.jar", "mods/b.jar.disabled"}));
  // None of these is an error; they simply select nothing. A path with a parent step is dropped
  // even when it would land on a real file of the build, and an empty path or a lone slash does
  // not stand for the whole build as a dot does.
  EXPECT_EQ(collect({"missing", "", "/", "../build/options.txt", "mods/../options.txt"}, {}, "zip"),
            std::vector<std::string>{});
  EXPECT_EQ(collect({}, {}, "mrpack"), std::vector<std::string>{});
  auto files = ex::collect_files(root(), {"options.txt"}, {});
  ASSERT_TRUE(files);
  EXPECT_EQ(files->front().size, std::string("options.txt").size());
  EXPECT_EQ(files->front().absolute, root() / "options.txt");
}

// A walked folder takes a link to a file of the build as that file, names a link to a file
// outside among the left out without reading it, and does not follow a link to a folder; a link
// selected by its own path is followed.
TEST_F(ExportCollect, LinksOutOfAWalkedFolderAreNamedAndLinksInsideTakeTheirFile) {
  const fs::path outside = dir.path() / "outside";
  fakes::write_file(outside / "secret.txt", "s");
  fs::create_symlink(outside / "secret.txt", root() / "file-link");
  fs::create_directory_symlink(outside, root() / "folder-link");
  fs::create_symlink(root() / "config/x.cfg", root() / "mods/inside.jar");
  fs::create_symlink(root() / "nothing", root() / "mods/dangling.jar");
  std::vector<std::string> left_out;
  auto files = ex::collect_files(root(), {"."}, {}, &left_out);
  ASSERT_TRUE(files) << files.error();
  // The twelve files of the fixture plus mods/inside.jar. Only file-link is named as left out; the
  // folder link and the dangling link are passed over without a word.
  EXPECT_EQ(files->size(), 13u);
  EXPECT_EQ(left_out, std::vector<std::string>{"file-link"});
  const auto inside =
      std::ranges::find(*files, std::string("mods/inside.jar"), &ex::CollectedFile::relative);
  ASSERT_NE(inside, files->end());
  // The relative path stays that of the link, while the absolute path and the size are those of
  // the file behind it.
  EXPECT_EQ(inside->absolute, fs::canonical(root() / "config/x.cfg"));
  EXPECT_EQ(inside->size, std::string("config/x.cfg").size());
  EXPECT_EQ(collect({"file-link", "folder-link"}, {}, "zip"),
            (std::vector<std::string>{"file-link", "folder-link/secret.txt"}));
}

TEST_F(ExportCollect, AnInvalidPatternFailsTheCollection) {
  // The brace is never closed. One bad pattern stops the collection instead of being ignored, and
  // the error quotes it.
  auto files = ex::collect_files(root(), {"."}, {"*.{log,txt"});
  ASSERT_FALSE(files);
  EXPECT_TRUE(files.error().starts_with("error parsing glob '*.{log,txt': ")) << files.error();
}

}  // namespace
