/*
 * Tests the launcher cache on a real folder tree in an isolated home: its layout, its size, the
 * clearing of it and the move of older cache folders into it. Files of running work are told from
 * leftovers by a held lock or by the process id in a partial file's name, and the tests set up
 * both kinds. One test runs a real download on a second thread against a fake server, so that size
 * and clear meet a file while it is being written.
 */
#include "services/game/cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "fakes/fake_server.hpp"
#include "fakes/held_reply.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/http.hpp"
#include "infra/owned_file.hpp"
#include "services/game/runtime/downloads.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::read_file;
using fakes::write_file;
using namespace services::game::cache;

class LauncherCache : public ::testing::Test {
 protected:
  fs::path cache() const { return home.launcher_dir() / "cache"; }
  // The older avatar folder lies outside the launcher folder, so the migration has to gather from
  // two places.
  fs::path legacy_avatars() const { return home / "xdg-cache" / "quarnelapp" / "avatars" / "ely"; }
  // These are the folders that must exist after a size query, a clear or a layout call, even when
  // there was nothing to count or delete.
  void expect_layout() const {
    for (const char* sub : {"tmp", "avatars/mc", "avatars/ely"}) {
      SCOPED_TRACE(sub);
      EXPECT_TRUE(fs::is_directory(cache() / sub));
    }
  }
  fakes::IsolatedHome home;
};

// Asking for a path must have no side effect on disk; creating the folders is left to the layout
// call.
TEST_F(LauncherCache, PathsAreBuiltWithoutCreatingFolders) {
  EXPECT_EQ(*tmp_cache_dir(), cache() / "tmp");
  EXPECT_EQ(*avatars_mc_cache_dir(), cache() / "avatars" / "mc");
  EXPECT_EQ(*avatars_ely_cache_dir(), cache() / "avatars" / "ely");
  EXPECT_FALSE(fs::exists(cache()));
}

// Packs that failed imports or a killed program left go; the pack of an import that still runs
// (its owner holds it locked), a link and the updater's folder stay.
TEST_F(LauncherCache, AbandonedPacksAreRemovedAndHeldOnesStay) {
  const fs::path modrinth = cache() / "tmp" / MODRINTH_PACKS_FOLDER;
  const fs::path curseforge = cache() / "tmp" / CURSEFORGE_PACKS_FOLDER;
  write_file(modrinth / "123-left.mrpack", "left");
  write_file(modrinth / "9-pack.part-1-2", "killed");
  write_file(curseforge / "456-left.zip", "left");
  write_file(curseforge / "789-running.zip", "running");
  write_file(cache() / "tmp" / "updates" / "package.tar.gz", "update");
  write_file(home / "outside.txt", "outside");
  fs::create_symlink(home / "outside.txt", curseforge / "link.zip");
  // Open for writing, as the download that owns it has it.
  const infra::UniqueFd open(::open((curseforge / "789-running.zip").c_str(), O_RDWR));
  // The lock belongs to the open descriptor, and OwnedFile takes it over below. Both stay alive
  // until the end of the test, so the pack is still held when the sweep looks at it.
  auto lock = infra::lock_open_file(open.get());
  ASSERT_TRUE(lock) << lock.error();
  const infra::OwnedFile running(curseforge / "789-running.zip", std::move(*lock));

  remove_abandoned_packs();
  EXPECT_TRUE(fs::is_empty(modrinth));
  // The link itself survives, and the check after it shows that its target was not touched either.
  EXPECT_EQ(fakes::entry_names(curseforge),
            (std::vector<std::string>{"789-running.zip", "link.zip"}));
  EXPECT_EQ(read_file(home / "outside.txt"), "outside");
  EXPECT_TRUE(fs::exists(cache() / "tmp" / "updates" / "package.tar.gz"));
}

TEST_F(LauncherCache, SizeOnAFreshSystemCreatesTheLayoutAndIsZero) {
  auto size = get_launcher_cache_size();
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(*size, 0u);
  expect_layout();
}

// The two regular files give 10 + 20 = 30 bytes. Following the file link would add 4096, and
// following the loop would enter the cache again from inside itself.
TEST_F(LauncherCache, SizeCountsRegularFilesButNotLinks) {
  write_file(cache() / "tmp" / "a.part", std::string(10, 'a'));
  write_file(cache() / "avatars" / "mc" / "u.png", std::string(20, 'b'));
  write_file(home / "big.bin", std::string(4096, 'c'));
  fs::create_symlink(home / "big.bin", cache() / "tmp" / "link");
  fs::create_directory_symlink(cache(), cache() / "avatars" / "loop");
  EXPECT_EQ(*get_launcher_cache_size(), 30u);
  auto counted = dir_size_and_count(cache());
  EXPECT_EQ(counted.bytes, 30u);
  EXPECT_EQ(counted.files, 2u);
}

// The walk has no error result, so a missing path and a plain file both come back as zero bytes
// and zero files.
TEST_F(LauncherCache, SizeWalkOfAMissingPathOrAFileIsZero) {
  write_file(home / "file", "12345");
  for (const fs::path& p : {home / "missing", home / "file"}) {
    auto counted = dir_size_and_count(p);
    EXPECT_EQ(counted.bytes, 0u);
    EXPECT_EQ(counted.files, 0u);
  }
}

TEST_F(LauncherCache, ClearDeletesEverythingAndRebuildsTheLayout) {
  ASSERT_TRUE(clear_launcher_cache()) << "no cache folder yet";
  expect_layout();
  write_file(cache() / "avatars" / "ely" / "x.png", "png");
  // This folder is not part of the layout, so it must go and not be rebuilt.
  write_file(cache() / "stray" / "y", "y");
  ASSERT_TRUE(clear_launcher_cache());
  expect_layout();
  EXPECT_FALSE(fs::exists(cache() / "stray"));
  EXPECT_EQ(*get_launcher_cache_size(), 0u);
}

// A pack whose import runs (its owner holds it locked) and a download another process still
// writes stay, with the folders they lie in, and the answer counts them; a partial file of a
// process that is gone, plain files, nested folders and links (never their targets) go.
TEST_F(LauncherCache, AClearLeavesTheFilesOfRunningJobsAndSaysSo) {
  const fs::path packs = cache() / "tmp" / MODRINTH_PACKS_FOLDER;
  write_file(packs / "1-importing.mrpack", std::string(100, 'i'));
  // The number after .part- is the writer's process id. The parent of the test process is alive
  // and is not this process, which makes the file look like another program's running download.
  write_file(cache() / "tmp" / "updates" / ("q.tar.part-" + std::to_string(::getppid()) + "-7"),
             std::string(20, 'u'));
  // This process id is beyond what Linux and macOS hand out, so its writer counts as gone.
  write_file(packs / "2-pack.part-999999999-1", "killed");
  write_file(cache() / "avatars" / "mc" / "u.png", "png");
  write_file(cache() / "tmp" / "unpacked" / "deep" / "y", "y");
  write_file(home / "outside.txt", "outside");
  fs::create_symlink(home / "outside.txt", cache() / "tmp" / "link");
  const infra::UniqueFd open(::open((packs / "1-importing.mrpack").c_str(), O_RDWR));
  auto lock = infra::lock_open_file(open.get());
  ASSERT_TRUE(lock) << lock.error();
  const infra::OwnedFile importing(packs / "1-importing.mrpack", std::move(*lock));

  auto cleared = clear_launcher_cache();
  ASSERT_TRUE(cleared) << cleared.error();
  // The locked pack and the parent's partial file are kept: 100 + 20 = 120 bytes.
  EXPECT_EQ(cleared->kept_files, 2u);
  EXPECT_EQ(cleared->kept_bytes, 120u);
  EXPECT_EQ(fakes::entry_names(packs), std::vector<std::string>{"1-importing.mrpack"});
  // The link is gone, and updates stays because of the kept partial file in it.
  EXPECT_EQ(fakes::entry_names(cache() / "tmp"),
            (std::vector<std::string>{"modrinth_modpacks", "unpacked", "updates"}));
  EXPECT_TRUE(fs::is_empty(cache() / "tmp" / "unpacked")) << "a folder of a job stays, emptied";
  EXPECT_TRUE(fs::is_empty(cache() / "avatars" / "mc"));
  EXPECT_EQ(read_file(home / "outside.txt"), "outside");
  expect_layout();
  EXPECT_EQ(*get_launcher_cache_size(), 120u);
}

// The clear comes while a modpack is half downloaded: the size counts what has come so far, the
// clear leaves the file and its folder, and the download ends whole.
TEST_F(LauncherCache, AClearDuringAModpackDownloadLetsItFinish) {
  fakes::FakeServer server;
  // A first piece past what the writer gathers before it writes (128 KiB).
  fakes::Reply reply = fakes::Reply::ok(std::string(512 * 1024, 'p'));
  // The first piece is 256 KiB of a 512 KiB body: enough to get past the writer's buffer and reach
  // the disk, while the other half is held back.
  reply.chunk_size = 256 * 1024;
  fakes::HeldReply held(server, "/pack.mrpack", reply, fakes::HeldReply::Hold::after_first_piece);
  const fs::path pack = *make_tmp_cache_folder(MODRINTH_PACKS_FOLDER) / "1-pack.mrpack";
  // Written by the download thread and read here only after that thread was joined, so it needs no
  // lock.
  std::optional<std::string> outcome;
  // Let go and waited for on every path, so that a failed step never leaves the download held.
  struct Download {
    fakes::HeldReply& held;
    std::thread thread;
    void finish() {
      held.release();
      // This runs twice on the normal path, once by the explicit call and once from the
      // destructor, so the second pass must find nothing to join. Destroying a thread that is
      // still joinable would end the program.
      if (thread.joinable()) thread.join();
    }
    ~Download() { finish(); }
  } download{
      held, std::thread([&] {
        auto file = services::game::runtime::downloads::stream_modpack_archive(
            infra::http::http_client(), server.url("/pack.mrpack"), pack,
            {.no_response = "", .status = "", .too_large = "", .broken = "", .write = "write: "});
        // The file is compared while the returned handle still owns it, and the text tells a
        // failed download from one that ended short.
        outcome = !file ? file.error() : read_file(file->path()) == reply.body ? "whole" : "cut";
      })};
  ASSERT_TRUE(held.wait_until_asked());
  std::uint64_t size = 0;
  // The request having arrived does not mean that bytes are on disk yet, so the size is polled,
  // for about 30 seconds at most (600 waits of 50 ms).
  for (int i = 0; i < 600 && size == 0; ++i) {
    size = get_launcher_cache_size().value_or(0);
    if (size == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_GT(size, 0u) << "the part that has come is counted";
  // Only the first piece has been let out, so no more than its 256 KiB can be counted.
  EXPECT_LE(size, reply.chunk_size);
  auto cleared = clear_launcher_cache();
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(cleared->kept_files, 1u);
  // The rest is released only after the clear, so the download has to continue in a file that the
  // clear has already passed over.
  download.finish();
  EXPECT_EQ(outcome, "whole");
}

TEST_F(LauncherCache, LegacyFoldersAreMergedThenRemovedAndTheNewCopyWins) {
  write_file(home.launcher_dir() / "tmp" / "a.part", "legacy");
  write_file(home.launcher_dir() / "tmp" / "sub" / "b.part", "b");
  // The same name exists in the old and the new folder; the newer copy must not be overwritten,
  // yet the old folder still goes.
  write_file(cache() / "tmp" / "a.part", "current");
  write_file(legacy_avatars() / "steve.png", "avatar");

  ASSERT_TRUE(ensure_launcher_cache_layout());
  EXPECT_EQ(read_file(cache() / "tmp" / "a.part"), "current");
  EXPECT_EQ(read_file(cache() / "tmp" / "sub" / "b.part"), "b");
  EXPECT_EQ(read_file(cache() / "avatars" / "ely" / "steve.png"), "avatar");
  EXPECT_FALSE(fs::exists(home.launcher_dir() / "tmp"));
  EXPECT_FALSE(fs::exists(legacy_avatars()));
}

TEST_F(LauncherCache, AnUnreadableLegacyFileStopsTheMigrationAndKeepsTheLegacyFolder) {
  fs::create_directories(legacy_avatars());
  // A link without a target cannot be copied, which makes the avatar migration fail partway.
  fs::create_symlink(home / "gone.png", legacy_avatars() / "broken.png");
  write_file(home.launcher_dir() / "tmp" / "a.part", "a");

  auto r = ensure_launcher_cache_layout();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось скопировать файл кэша: ")) << r.error();
  // The old folder is removed only after everything in it was copied, so a failure loses nothing.
  EXPECT_TRUE(fs::is_symlink(legacy_avatars() / "broken.png"));
  EXPECT_TRUE(fs::exists(home.launcher_dir() / "tmp" / "a.part")) << "not migrated in this call";
}

TEST_F(LauncherCache, LayoutFailureNamesTheFolder) {
  // A plain file under this name keeps the avatar folders from being created, and the error must
  // say which folder failed.
  write_file(cache() / "avatars", "a file where a folder should be");
  auto r = ensure_launcher_cache_layout();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Не удалось создать папку кэша аватаров: ")) << r.error();
}

}  // namespace
