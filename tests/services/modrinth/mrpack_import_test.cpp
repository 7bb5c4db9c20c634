// .mrpack imports from real ZIP archives, with the pack's files on the loopback host.
#include "services/modrinth/download/mrpack_import.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "fakes/command_job.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "infra/body_bounds.hpp"
#include "infra/digest.hpp"
#include "infra/text.hpp"
#include "infra/zip_reader.hpp"
#include "services/export/export_archive.hpp"
#include "services/export/file_tree.hpp"
#include "services/game/cache.hpp"
#include "services/game/install/zip_builder.hpp"
#include "services/game/profile_backups/create_backup.hpp"
#include "services/game/profile_tools/duplicate.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/file_path.hpp"
#include "services/modrinth/download/mrpack_index.hpp"
#include "services/modrinth/index_entry.hpp"

namespace {

namespace fs = std::filesystem;
namespace download = services::modrinth::download;
using install_test::make_zip;
using Json = nlohmann::json;
using fakes::Reply;

// The payloads come back as raw JSON text in the order the handle recorded them, so a test can
// compare a whole run of events exactly, or pick one phase by its position in the list.
std::vector<std::string> progress_of(const fakes::RecordingAppHandle& app) {
  std::vector<std::string> payloads;
  for (const auto& e : app.events_named("mrpack-import-progress")) payloads.push_back(e.payload);
  return payloads;
}

// Counts what lies directly under the instances root, whether or not it is a readable profile, so
// a half-made folder left by a failed import would raise the number. A root that cannot be
// resolved or does not exist yet counts as 0, which lets a test ask before the first instance is
// made.
std::size_t instance_count() {
  auto root = services::game::settings::instances_root_dir();
  std::error_code ec;
  if (!root || !fs::is_directory(*root, ec)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(*root), {}));
}

// GoogleTest builds a new fixture object for each test, so a test starts with its own home, hosted
// files, request log and recorded events. The members are constructed in the order they are
// declared and destroyed in reverse, so `home` is there before the others and outlives them.
class MrpackImport : public testing::Test {
 protected:
  // The pack is written into the test's home under the given name. The name matters where a test
  // expects an error that quotes the archive, as "bomb.mrpack" is quoted. Loops pass the same name
  // again for each case, so the later archive takes the place of the earlier one.
  fs::path write_pack(const std::string& name, const std::vector<install_test::ZipEntry>& entries) {
    const fs::path path = home.path() / name;
    fakes::write_file(path, make_zip(entries));
    return path;
  }
  // The link and the bytes are given separately on purpose: the entry's size and digests describe
  // `bytes`, while the link may be dead or serve something else. Tests of failures rely on that
  // gap.
  static Json entry_for(const std::string& path, const std::string& url, const std::string& bytes) {
    return modrinth_test::index_entry(path, url, bytes);
  }
  // Hosts the bytes and describes those same bytes, so the entry imports cleanly until a test
  // alters one of its fields. The file stays hosted even when the entry is changed afterwards, so
  // a refused entry is not refused for want of an answer.
  Json file_entry(const std::string& path, const std::string& bytes) {
    return entry_for(path, fake.host_file(path, bytes), bytes);
  }

  // The instance already counts for `instance_count()`, so a test that calls this first expects 1,
  // not 0, after a refused import. It is vanilla on 1.20.1 and holds no mods, so mods found in it
  // later came from the pack.
  static std::expected<models::profile::InstanceProfileSummary, std::string> target_instance() {
    return services::game::profiles::create_profile_impl({.name = "Target",
                                                          .game_version = "1.20.1",
                                                          .loader = "vanilla",
                                                          .loader_version = {},
                                                          .icon_source_path = {},
                                                          .initial_settings = {}});
  }

  fakes::IsolatedHome home;
  fakes::ModrinthFake fake;
  fakes::RecordingAppHandle app;
  // The import runs as a command's would, within its job.
  fakes::CommandJob job;
};

TEST_F(MrpackImport, NewInstanceFromAPackWithOverridesFilesAndRefusedPaths) {
  // Two of the six entries are usable. The others climb out of the instance, aim at the launcher's
  // own config.json, list no download or list a blank one. Those four carry no hashes either, yet
  // the import succeeds, so they have to be dropped before the check that demands digests. Forge
  // and Fabric are both named to show that Fabric is preferred.
  const Json index = {
      {"formatVersion", 1},
      {"name", "Fixture Pack"},
      {"dependencies", {{"minecraft", "1.19.2"}, {"forge", "43"}, {"fabric-loader", "0.14"}}},
      {"files",
       {file_entry("mods/a.jar", "A"),
        file_entry("mods/b.jar", "B"),
        {{"path", "../escape.jar"}, {"downloads", {fake.host_file("escape", "E")}}},
        {{"path", "config.json"}, {"downloads", {fake.host_file("cfg", "{}")}}},
        {{"path", "mods/none.jar"}, {"downloads", Json::array()}},
        {{"path", "mods/blank.jar"}, {"downloads", {""}}}}}};
  // Each override name here tests one rule. "./Settings.JSON" matches the launcher's settings.json
  // only after the path is normalised and letter case ignored, and the .bak names must be held
  // back in the same way. Bare folder entries create nothing, and the index inside "pack/" must
  // not stand in for the one at the root.
  const fs::path pack =
      write_pack("fixture.mrpack", {{"modrinth.index.json", index.dump()},
                                    {"overrides/", ""},
                                    {"overrides/config/a.txt", "a"},
                                    {"overrides/shaders/", ""},
                                    {"overrides/config.json", "{\"hijacked\":true}"},
                                    {"overrides/settings.json", "{\"hijacked\":true}"},
                                    {"overrides/./Settings.JSON", "{}"},
                                    {"overrides/config.json.bak", "{\"hijacked\":true}"},
                                    {"overrides/SETTINGS.json.bak", "{\"hijacked\":true}"},
                                    {"overrides/.Launcher/item-metadata/mods.json", "{}"},
                                    {"overrides/../outside.txt", "x"},
                                    {"server-overrides/server.properties", "x"},
                                    {"icon.png", "root icon"},
                                    {"pack/modrinth.index.json", "{}"}});

  auto imported =
      download::import_mrpack_as_new_profile(app, "  file://" + pack.string() + "\n", std::nullopt);
  ASSERT_TRUE(imported) << imported.error();
  // Dropped entries are not failures: the four unusable ones are passed over and do not appear in
  // this list.
  EXPECT_TRUE(imported->files.failed_files.empty());
  const auto* summary = &imported->summary;
  EXPECT_EQ(summary->name, "Fixture Pack");
  EXPECT_EQ(summary->game_version, "1.19.2");
  EXPECT_EQ(summary->loader, "fabric");
  EXPECT_EQ(summary->mods_count, 2u);
  // 1 + 1 bytes for the bodies "A" and "B". The override config/a.txt and the launcher's own files
  // do not enter the total.
  EXPECT_EQ(summary->total_size_bytes, 2u);
  EXPECT_FALSE(summary->icon_path);
  const fs::path folder = summary->directory;
  EXPECT_EQ(fakes::read_file(folder / "config/a.txt"), "a");
  EXPECT_EQ(fakes::read_file(folder / "mods/a.jar"), "A");
  EXPECT_FALSE(fs::exists(folder / "shaders"));
  EXPECT_FALSE(fs::exists(folder / "icon.png"));
  EXPECT_FALSE(fs::exists(folder / "server.properties"));
  // One step up from the instance folder is the instances root, so that is where "../escape.jar"
  // and "../outside.txt" would land if the paths were joined as they stand.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.jar"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "outside.txt"));
  EXPECT_FALSE(fs::exists(folder / ".Launcher"));
  // The id ties the file on disk to the summary. It would be gone if either the index entry or the
  // override named config.json had been written over it.
  EXPECT_EQ(Json::parse(fakes::read_file(folder / "config.json"))["id"], summary->id);
  // The launcher's own files stay as creation wrote them, in any letter case.
  EXPECT_EQ(fakes::read_file(folder / "settings.json").find("hijacked"), std::string::npos);
  for (const char* own : {"Settings.JSON", "config.json.bak", "SETTINGS.json.bak"})
    EXPECT_FALSE(fs::exists(folder / own)) << own;
  // The bodies for "escape" and "cfg" are hosted too, so their absence here shows they were never
  // asked for, not merely discarded after the download.
  EXPECT_EQ(fake.file_requests(),
            (std::vector<std::string>{"/files/mods/a.jar", "/files/mods/b.jar"}));

  // The overrides are announced before the files. The files phase opens at 0 and then reports each
  // finished file by its base name. Its total is 2, not 6, because it counts the entries left
  // after the unusable ones are dropped.
  EXPECT_EQ(progress_of(app),
            (std::vector<std::string>{
                R"({"phase":"start","current":null,"total":null,"message":null})",
                R"({"phase":"overrides","current":null,"total":null,"message":null})",
                R"({"phase":"files","current":0,"total":2,"message":null})",
                R"({"phase":"files","current":1,"total":2,"message":"a.jar"})",
                R"({"phase":"files","current":2,"total":2,"message":"b.jar"})"}));
}

// A pack as other launchers build them: files for one side only, client settings under
// "client-overrides/" (listed before the common ones, which they still replace), and the loader
// version it was made for.
TEST_F(MrpackImport, ClientSideOfAPackMadeForOtherLaunchers) {
  // The server side is "required" in each entry made here, so only the client value can decide
  // whether a file is kept. The body is the entry's own path, which lets the loop below compare
  // each file's contents with its name.
  auto sided = [&](const std::string& path, const char* client) {
    Json entry = file_entry(path, path);
    entry["env"] = {{"client", client}, {"server", "required"}};
    return entry;
  };
  // Three of the four files belong on a client: "optional" and "required" are kept, an entry
  // without "env" is kept too, and "unsupported" is left out.
  const Json index = {
      {"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.15.7"}}},
      {"files",
       {sided("mods/server-only.jar", "unsupported"), sided("mods/optional.jar", "optional"),
        sided("mods/required.jar", "required"), file_entry("mods/plain.jar", "mods/plain.jar")}}};
  // Unpacking in plain archive order would write options.txt as "fov:1" and then overwrite it with
  // the common "fov:0". The expected "fov:1" therefore holds only if client overrides win whatever
  // their place in the archive.
  const fs::path pack =
      write_pack("sided.mrpack", {{"client-overrides/options.txt", "fov:1"},
                                  {"client-overrides/config/client.toml", "client"},
                                  {"client-overrides/settings.json", "{\"hijacked\":true}"},
                                  {"client-overrides/../outside.txt", "x"},
                                  {"modrinth.index.json", index.dump()},
                                  {"overrides/options.txt", "fov:0"},
                                  {"overrides/config/common.toml", "common"},
                                  {"server-overrides/server.properties", "x"}});
  // The same pack goes into a new instance and into this one, because the two entry points must
  // agree on sides, override order and protected names. The loop below puts both folders through
  // the same checks.
  const auto existing = target_instance();
  ASSERT_TRUE(existing);
  auto imported = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
  ASSERT_TRUE(imported) << imported.error();
  const auto* created = &imported->summary;
  EXPECT_EQ(created->loader, "fabric");
  EXPECT_EQ(created->loader_version, "0.15.7");
  // The loader version is checked on disk as well as in the summary, since the instance is later
  // read back from config.json.
  EXPECT_EQ(
      Json::parse(fakes::read_file(fs::path(created->directory) / "config.json"))["loader_version"],
      "0.15.7");
  EXPECT_EQ(created->mods_count, 3u);
  ASSERT_TRUE(download::import_mrpack(app, existing->id, pack.string()));

  for (const fs::path& folder : {fs::path(created->directory), fs::path(existing->directory)}) {
    SCOPED_TRACE(folder.string());
    EXPECT_EQ(fakes::read_file(folder / "options.txt"), "fov:1");
    EXPECT_EQ(fakes::read_file(folder / "config/client.toml"), "client");
    EXPECT_EQ(fakes::read_file(folder / "config/common.toml"), "common");
    EXPECT_EQ(fakes::read_file(folder / "settings.json").find("hijacked"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "server.properties"));
    EXPECT_FALSE(fs::exists(folder / "mods/server-only.jar"));
    for (const char* kept : {"mods/optional.jar", "mods/required.jar", "mods/plain.jar"})
      EXPECT_EQ(fakes::read_file(folder / kept), kept);
  }
  // From an instance folder, "../outside.txt" would land in the instances root. The home folder is
  // checked as well, in case the path were resolved from there.
  EXPECT_FALSE(fs::exists(home.path() / "outside.txt"));
  EXPECT_FALSE(fs::exists(services::game::settings::instances_root_dir().value() / "outside.txt"));
  const auto requests = fake.file_requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/files/mods/server-only.jar"), 0);
  // Three kept files for each of two imports make six requests. The server-only file is left out
  // before the download, not deleted after it.
  EXPECT_EQ(requests.size(), 6u);
  // Index 2 is the first event of the files phase in the first import, after "start" and
  // "overrides". Its total of 3 already leaves out the server-only file.
  EXPECT_EQ(progress_of(app)[2], R"({"phase":"files","current":0,"total":3,"message":null})");
}

TEST_F(MrpackImport, DigestMismatchWritesNothingAndNamesTheEntry) {
  // Each entry has one digest spoilt and the other left correct, so each check has to catch its
  // own mismatch. The false values have the right length and form, 128 hex digits for SHA-512, so
  // they count as present and fail only when compared with the downloaded body.
  Json bad = file_entry("mods/a.jar", "A");
  bad["hashes"]["sha1"] = fakes::sha1_hex("other");
  Json bad512 = file_entry("mods/b.jar", "B");
  bad512["hashes"]["sha512"] = std::string(128, '0');
  struct Case {
    Json entry;
    std::string start;
  } cases[] = {{bad, "SHA1 не совпал для mods/a.jar (ожидалось " + fakes::sha1_hex("other")},
               {bad512, "SHA512 не совпал для mods/b.jar"}};
  const auto made = target_instance();
  ASSERT_TRUE(made);
  for (const auto& c : cases) {
    const fs::path pack =
        write_pack("bad.mrpack", {{"modrinth.index.json", Json{{"files", {c.entry}}}.dump()}});
    auto result = download::import_mrpack(app, made->id, pack.string());
    // A file that fails its digest does not fail the import: the call still returns a value, and
    // the file is named in `failed_files` with its path and reason. Callers therefore have to read
    // that list even after success.
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->failed_files.size(), 1u);
    EXPECT_EQ(result->failed_files[0].path, c.entry["path"]);
    // Only the start of the reason is compared, because the text goes on after the part given in
    // the case.
    EXPECT_TRUE(result->failed_files[0].reason.starts_with(c.start))
        << result->failed_files[0].reason;
    // The bytes did arrive, so this shows that nothing reaches the final path before the digests
    // have been checked.
    EXPECT_FALSE(fs::exists(fs::path(made->directory) / c.entry["path"].get<std::string>()));
  }
}

TEST_F(MrpackImport, FilesWithoutBothDigestsAreRefusedBeforeAnythingIsFetched) {
  // A null argument removes the whole "hashes" object, while another value replaces it. That keeps
  // "no hashes at all" apart from "one digest missing", and each has its own message. A digest of
  // only spaces, as in the last case, counts as missing.
  auto entry_with = [&](Json hashes) {
    Json entry = file_entry("mods/a.jar", "A");
    if (hashes.is_null())
      entry.erase("hashes");
    else
      entry["hashes"] = std::move(hashes);
    return entry;
  };
  const std::string sha1 = fakes::sha1_hex("A");
  const std::string sha512 = infra::sha512::hex_of("A");
  const struct {
    const char* name;
    Json entry;
    std::string message;
  } cases[] = {
      {"no hashes", entry_with(nullptr),
       "В modrinth.index.json нет хешей sha1 и sha512 для mods/a.jar"},
      {"sha1 only", entry_with({{"sha1", sha1}}),
       "В modrinth.index.json нет хеша sha512 для mods/a.jar"},
      {"sha512 only", entry_with({{"sha512", sha512}}),
       "В modrinth.index.json нет хеша sha1 для mods/a.jar"},
      {"blank sha1", entry_with({{"sha1", " "}, {"sha512", sha512}}),
       "В modrinth.index.json нет хеша sha1 для mods/a.jar"},
  };
  const auto made = target_instance();
  ASSERT_TRUE(made);
  const fs::path folder = made->directory;
  // This file and the pack's override of the same name reveal the order of work. It can stay "old"
  // only if the digests are checked before the overrides are unpacked.
  fakes::write_file(folder / "options.txt", "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pack =
        write_pack("p.mrpack", {{"modrinth.index.json", Json{{"files", {c.entry}}}.dump()},
                                {"overrides/options.txt", "new"}});
    EXPECT_EQ(download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt).error(),
              c.message);
    // The one instance is the target made above, so the refused import has left no new folder
    // behind.
    EXPECT_EQ(instance_count(), 1u);
    EXPECT_EQ(download::import_mrpack(app, made->id, pack.string()).error(), c.message);
    EXPECT_EQ(fakes::read_file(folder / "options.txt"), "old");
  }
  EXPECT_TRUE(fake.file_requests().empty());
}

TEST_F(MrpackImport, AFileStopsAtItsDeclaredSizeAndTheNewInstanceStaysWithoutIt) {
  // The file as hosted holds one byte more than the index says, with or without a length.
  Json longer = entry_for("mods/a.jar", fake.host_file("a.jar", "AB"), "AB");
  longer["fileSize"] = 1;
  // A chunked reply has no Content-Length, so the excess shows only when the second byte arrives.
  // The hosted file above can be judged by its length before the body is read.
  Reply chunked = Reply::ok("AB");
  chunked.chunked = true;
  fake.server.on_get("/files/chunked.jar", {chunked});
  Json unannounced = entry_for("mods/a.jar", fake.server.url("/files/chunked.jar"), "AB");
  unannounced["fileSize"] = 1;
  Json mismatch = file_entry("mods/b.jar", "B");
  mismatch["hashes"]["sha512"] = std::string(128, '0');
  const struct {
    const char* name;
    Json entry;
    std::string start;
  } cases[] = {
      {"announced", longer, "Размер не совпал для mods/a.jar (ожидалось 1 байт, получено больше)"},
      {"streamed", unannounced,
       "Размер не совпал для mods/a.jar (ожидалось 1 байт, получено больше)"},
      {"digest", mismatch, "SHA512 не совпал для mods/b.jar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pack =
        write_pack("p.mrpack", {{"modrinth.index.json", Json{{"files", {c.entry}}}.dump()},
                                {"overrides/config/a.txt", "a"}});
    // Each case keeps its instance despite the failed file, so the number grows from one round to
    // the next and has to be compared with the count just before.
    const std::size_t before = instance_count();
    auto result = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
    ASSERT_TRUE(result) << result.error();
    const auto& failed = result->files.failed_files;
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].reason.starts_with(c.start)) << failed[0].reason;
    EXPECT_EQ(instance_count(), before + 1);
    const fs::path folder = result->summary.directory;
    // The overrides are in place although the only file failed, so what the pack itself carried is
    // not undone by a bad download.
    EXPECT_EQ(fakes::read_file(folder / "config/a.txt"), "a");
    EXPECT_FALSE(fs::exists(folder / c.entry["path"].get<std::string>()));
  }
}

// Real packs meet dead links: the two files that answer 404 are named and the rest kept; the
// pack imported again into that instance fetches those two and one that was spoilt meanwhile,
// nothing else.
TEST_F(MrpackImport, FilesThatFailAreNamedAndOnlyTheyAreFetchedAgain) {
  Json files = Json::array();
  for (const char* name : {"a", "b", "c", "d"})
    files.push_back(file_entry(std::string("mods/") + name + ".jar", name));
  const std::string dead1 = fake.server.url("/files/mods/dead1.jar");
  const std::string dead2 = fake.server.url("/files/mods/dead2.jar");
  // The index order becomes a, dead1, b, c, d, dead2. With a dead link near the front, the files
  // after it arrive only if the import goes on past a failure. The digests already describe "D1"
  // and "D2", the bodies hosted later.
  files.insert(files.begin() + 1, entry_for("mods/dead1.jar", dead1, "D1"));
  files.push_back(entry_for("mods/dead2.jar", dead2, "D2"));
  const fs::path pack = write_pack(
      "Big.mrpack",
      {{"modrinth.index.json", Json{{"files", files}}.dump()}, {"overrides/config/a.txt", "a"}});
  auto first = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
  ASSERT_TRUE(first) << first.error();
  const auto& failed = first->files.failed_files;
  // Failures are listed in index order, each with its path, link and reason, so a caller can show
  // the user what is absent and where it should have come from.
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].path, "mods/dead1.jar");
  EXPECT_EQ(failed[0].url, dead1);
  EXPECT_EQ(failed[0].reason, "Modrinth вернул ошибку 404 Not Found при скачивании " + dead1);
  EXPECT_EQ(failed[1].path, "mods/dead2.jar");
  EXPECT_EQ(failed[1].reason, "Modrinth вернул ошибку 404 Not Found при скачивании " + dead2);
  EXPECT_EQ(first->summary.mods_count, 4u);
  const fs::path folder = first->summary.directory;
  EXPECT_EQ(fakes::read_file(folder / "mods/d.jar"), "d");

  // The files now appear under the very links the index names, so the unchanged pack can complete
  // itself.
  fake.host_file("mods/dead1.jar", "D1");
  fake.host_file("mods/dead2.jar", "D2");
  // The path exists but its contents no longer match the index. A second import that skipped files
  // merely because they exist would leave it spoilt.
  fakes::write_file(folder / "mods/c.jar", "spoilt");
  // The log already holds the requests of the first import. Its length is kept so that only what
  // the second import asks for is compared. The expected order follows the index, with c between
  // the two dead links.
  const std::size_t asked = fake.file_requests().size();
  auto again = download::import_mrpack(app, first->summary.id, pack.string());
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->failed_files.empty());
  const auto requests = fake.file_requests();
  EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<std::ptrdiff_t>(asked),
                                     requests.end()),
            (std::vector<std::string>{"/files/mods/dead1.jar", "/files/mods/c.jar",
                                      "/files/mods/dead2.jar"}));
  for (const char* name : {"a", "b", "c", "d"})
    EXPECT_EQ(fakes::read_file(folder / "mods" / (std::string(name) + ".jar")), name);
  EXPECT_EQ(fakes::read_file(folder / "mods/dead2.jar"), "D2");
  EXPECT_EQ(instance_count(), 1u);
}

// The same pack imported twice, and a third time: each later instance shows its folder's name, so
// the list tells them apart; the first keeps the pack's.
TEST_F(MrpackImport, APackImportedAgainShowsItsFoldersName) {
  const fs::path pack =
      write_pack("big.mrpack", {{"modrinth.index.json", Json{{"name", "Big Pack 300"}}.dump()}});
  std::vector<std::string> names;
  // The config.json on disk has to agree with the returned summary in each round, because the list
  // of instances is built from disk. From the second round on, the shown name has to equal the
  // folder's name, such as "Big Pack 300-1".
  for (int n = 0; n < 3; ++n) {
    auto imported = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
    ASSERT_TRUE(imported) << imported.error();
    const fs::path folder = imported->summary.directory;
    EXPECT_EQ(Json::parse(fakes::read_file(folder / "config.json"))["name"],
              imported->summary.name);
    if (n > 0) EXPECT_EQ(imported->summary.name, folder.filename().string());
    names.push_back(imported->summary.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Big Pack 300", "Big Pack 300-1", "Big Pack 300-2"}));
  // A set folds equal names into one, so a size of 3 proves that the three instances read back
  // from disk are told apart.
  std::set<std::string> listed;
  for (const auto& summary : services::game::profiles::load_all_instance_profiles().value())
    listed.insert(summary.name);
  EXPECT_EQ(listed.size(), 3u);
}

// Two different files for one path would leave one of them lost: the pack is refused before
// anything is fetched, by that path and both links; one file listed twice is still one file.
TEST_F(MrpackImport, TwoFilesForOnePathRefuseThePackByBoth) {
  // The two links differ only in their folder, while both entries aim at mods/shared-name.jar. The
  // entry `twice` is listed two times in the same pack, and the refusal must not mention it.
  const std::string first = fake.host_file("one/shared-name.jar", "one");
  const std::string second = fake.host_file("two/shared-name.jar", "two");
  const Json twice = file_entry("mods/twice.jar", "T");
  const Json index = {{"files",
                       {twice, entry_for("mods/shared-name.jar", first, "one"), twice,
                        entry_for("mods/shared-name.jar", second, "two")}}};
  const fs::path pack = write_pack(
      "p.mrpack", {{"modrinth.index.json", index.dump()}, {"overrides/options.txt", "new"}});
  // The message names the shared path first and then the links in index order, so swapping the
  // entries would change the text.
  const std::string refusal = "Не удалось сохранить файл сборки: mods/shared-name.jar: " + first +
                              " и " + second + " легли бы в один файл";
  auto fresh = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error(), refusal);
  EXPECT_EQ(instance_count(), 0u);
  const auto made = target_instance();
  ASSERT_TRUE(made);
  fakes::write_file(fs::path(made->directory) / "options.txt", "old");
  auto into = download::import_mrpack(app, made->id, pack.string());
  ASSERT_FALSE(into);
  EXPECT_EQ(into.error(), refusal);
  // Still "old", so the clash is found before the overrides are written, not when the second file
  // is about to land on the first.
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "options.txt"), "old");
  // This has to stand before the next import, which does fetch a file.
  EXPECT_TRUE(fake.file_requests().empty());

  // The repeated entry alone is accepted, which shows that the refusal above came from the two
  // different links and not from the repetition.
  const Json once = {{"files", {twice, twice}}};
  const fs::path listed = write_pack("once.mrpack", {{"modrinth.index.json", once.dump()}});
  auto imported = download::import_mrpack(app, made->id, listed.string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "mods/twice.jar"), "T");
}

TEST_F(MrpackImport, ABombLeavesNoInstanceAndTheExistingOneAsItWas) {
  // Past the ratio-free 4 MiB and some thousand times its compressed size.
  const fs::path pack =
      write_pack("bomb.mrpack", {{"modrinth.index.json", Json::object().dump()},
                                 {"overrides/options.txt", "new"},
                                 {"overrides/config/new.txt", "new"},
                                 {"overrides/huge.bin", std::string(5u << 20, '\0')},
                                 {"client-overrides/c.txt", "c"}});
  // The refusal is compared up to the opening bracket, and the figures after it are left free.
  const std::string refusal =
      "Ошибка распаковки override: архив bomb.mrpack при распаковке превышает свой размер (";
  auto fresh = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
  ASSERT_FALSE(fresh);
  EXPECT_TRUE(fresh.error().starts_with(refusal)) << fresh.error();
  EXPECT_EQ(instance_count(), 0u);

  const auto made = target_instance();
  ASSERT_TRUE(made);
  const fs::path folder = made->directory;
  fakes::write_file(folder / "options.txt", "old");
  // The listing is taken after options.txt is written, so the equality below covers both
  // directions: nothing from the pack was added and nothing already there was lost.
  const auto before = fakes::entry_names(folder);
  auto into = download::import_mrpack(app, made->id, pack.string());
  ASSERT_FALSE(into);
  EXPECT_TRUE(into.error().starts_with(refusal)) << into.error();
  EXPECT_EQ(fakes::read_file(folder / "options.txt"), "old");
  EXPECT_EQ(fakes::entry_names(folder), before);
}

TEST_F(MrpackImport, NamesPastTheDepthBoundAreRefusedAndLeaveNoFolderBehind) {
  // Empty entries a thousand folders deep: a few bytes of archive for every thousand folders.
  std::vector<install_test::ZipEntry> entries{{"modrinth.index.json", Json::object().dump()},
                                              {"overrides/config/first.txt", "x"}};
  // Each entry comes to "overrides/0/", then "a/" a thousand times, then "f", far past the bound
  // of 64 levels. The number n gives each of the three its own tree.
  std::string deep;
  for (int level = 0; level < 1000; ++level) deep += "a/";
  for (int n = 0; n < 3; ++n)
    entries.push_back({"overrides/" + std::to_string(n) + "/" + deep + "f", ""});
  const fs::path pack = write_pack("deep.mrpack", entries);

  const auto made = target_instance();
  ASSERT_TRUE(made);
  const auto before = fakes::entry_names(made->directory);
  auto refused = download::import_mrpack(app, made->id, pack.string());
  ASSERT_FALSE(refused);
  // The valid config/first.txt comes first in the archive, yet the instance ends up as it was. One
  // name that is too deep therefore refuses the pack as a whole, not just that entry.
  EXPECT_EQ(refused.error(),
            "Не удалось создать файл override: в архиве deep.mrpack есть путь глубже 64 уровней");
  EXPECT_EQ(fakes::entry_names(made->directory), before);
}

TEST_F(MrpackImport, ExistingInstanceWithoutIndexTakesOnlyTheOverrides) {
  const auto made = target_instance();
  ASSERT_TRUE(made);
  // An existing instance already has a game version and a loader, so a pack of overrides alone is
  // enough for it. A new instance needs the index, and the same pack is refused there further
  // down.
  const fs::path pack = write_pack("plain.mrpack", {{"overrides/options.txt", "fov:1"}});
  ASSERT_TRUE(download::import_mrpack(app, made->id, pack.string()));
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "options.txt"), "fov:1");
  // The two events are "start" and "overrides".
  EXPECT_EQ(progress_of(app).size(), 2u) << "no files phase without an index";

  EXPECT_EQ(download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt).error(),
            "В .mrpack нет modrinth.index.json");
  EXPECT_EQ(instance_count(), 1u);
  // A scheme with nothing after it, a blank text and a path that does not exist all end in the
  // same message, so an empty path is treated as a file that is not there.
  for (const char* missing : {"file://", " ", "/nowhere/p.mrpack"})
    EXPECT_EQ(download::import_mrpack_as_new_profile(app, missing, std::nullopt).error(),
              "Файл .mrpack не найден");
  EXPECT_EQ(download::import_mrpack(app, "nobody", pack.string()).error(),
            "Папка сборки не найдена");

  // The file entry has no "path". The error must be a parse error that names the missing key, and
  // it must differ from the read error given below for something that is not a ZIP at all.
  const fs::path broken =
      write_pack("broken.mrpack", {{"modrinth.index.json", R"({"files":[{"downloads":[]}]})"}});
  auto parse = download::import_mrpack(app, made->id, broken.string());
  EXPECT_TRUE(parse.error().starts_with("Ошибка разбора modrinth.index.json: ")) << parse.error();
  EXPECT_NE(parse.error().find("path"), std::string::npos);
  fakes::write_file(home.path() / "junk.mrpack", "not a zip");
  EXPECT_TRUE(download::import_mrpack(app, made->id, (home.path() / "junk.mrpack").string())
                  .error()
                  .starts_with("Ошибка чтения .mrpack: "));
}

TEST_F(MrpackImport, OverrideNamesAreUtf8WhateverTheLocale) {
  const auto made = target_instance();
  ASSERT_TRUE(made);
  const fs::path folder = made->directory;
  const fs::path pack = home.path() / "unicode.mrpack";
  // One name carries the ZIP flag that marks it as UTF-8 and the other does not, though both are
  // UTF-8 bytes. Readers may take an unflagged name for an older code page, which would garble the
  // Cyrillic one.
  fakes::write_file(
      pack, fakes::raw_zip({{"overrides/config/Ünïcode.txt", "flagged", fakes::ZIP_UTF8_FLAG},
                            {"overrides/config/настройки.txt", "unflagged"}}));
  fakes::in_each_locale([&](const std::string&) {
    // The folder is removed at the start of each round, so the files found afterwards were written
    // under the current locale and not left over from the one before. An ASSERT that fails in here
    // leaves only this lambda, so the test function itself goes on.
    fs::remove_all(folder / "config");
    auto imported = download::import_mrpack(app, made->id, pack.string());
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_TRUE(fs::exists(folder / "config/Ünïcode.txt"));
    EXPECT_TRUE(fs::exists(folder / "config/настройки.txt"));
  });
}

TEST_F(MrpackImport, CancelDuringTheFilesRemovesTheNewInstance) {
  // The handler cancels the jobs while the import is waiting for this very reply, then answers
  // with the correct body. The file itself would pass its checks, so the expected error can come
  // only from the cancel.
  fake.server.on("GET", "/files/slow.jar", [](const fakes::RecordedRequest&) {
    services::game::runtime::cancel_running_jobs();
    return fakes::Reply::ok("S");
  });
  const Json index = {
      {"files", {entry_for("mods/slow.jar", fake.server.url("/files/slow.jar"), "S")}}};
  const fs::path pack = write_pack("My Pack.mrpack", {{"modrinth.index.json", index.dump()}});
  EXPECT_EQ(download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt).error(),
            "Загрузка отменена пользователем");
  // An instance whose file failed is kept, but a cancelled import is undone as a whole. By this
  // point the new folder had been begun, and it has to be gone.
  EXPECT_EQ(instance_count(), 0u);
}

// Every file below `folder` and every entry of the ZIP `archive`, by relative name.
std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().lexically_relative(folder).string());
  return names;
}
std::vector<std::string> entries_of(const fs::path& archive) {
  std::vector<std::string> names;
  auto reader = infra::ZipReader::open(archive);
  // The loop ends both at the end of the archive and at a failed read, and an archive that cannot
  // be opened gives an empty list. A caller should therefore look for names it expects as well as
  // for names that must be absent.
  for (auto entry = reader ? reader->next() : std::nullopt; entry && *entry; entry = reader->next())
    names.push_back((*entry)->name);
  return names;
}
// Every path of the export dialog's tree of an instance.
std::vector<std::string> tree_of(std::string_view id) {
  std::vector<std::string> paths;
  // A lambda cannot refer to itself by name, so it receives itself as `self`. Each folder's path
  // is added before those of its children, so folders such as "mods" appear in the list too.
  const auto add = [&](const auto& self,
                       const std::vector<services::build_export::FileNode>& nodes) -> void {
    for (const auto& node : nodes) {
      paths.push_back(node.path);
      if (node.children) self(self, *node.children);
    }
  };
  const auto nodes = services::build_export::list_build_files(id);
  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // that returns one. The check on the next line then keeps a failed listing from being read.
  EXPECT_TRUE(nodes) << nodes.error();
  if (nodes) add(add, *nodes);
  return paths;
}
// A file still being fetched has ".part-" in its name, so this tells an unfinished download from a
// file in its final place.
bool any_partial(const std::vector<std::string>& names) {
  return std::ranges::any_of(names, [](const std::string& n) { return n.contains(".part-"); });
}

// An import holds its instance while the pack's files come: a copy and a rename asked meanwhile
// are refused with the busy message, a backup and an export wait, saying so, and take the
// instance whole once the import has let go. The file being fetched sits in the instance's
// folder meanwhile, and the export dialog's tree does not offer it.
TEST_F(MrpackImport, AnImportHoldsItsInstanceWhileItsFilesCome) {
  const auto made = target_instance();
  ASSERT_TRUE(made);
  const fs::path out = home.path() / "export.zip";
  // The handler fills these on the fake host's side while the import waits for its reply. The test
  // reads them only after the import has returned, so the two do not touch them at the same
  // moment.
  std::vector<std::string> in_folder, in_tree;
  std::string copied, renamed;
  // Both futures have to live outside the handler. The destructor of a future from std::async
  // blocks until its task ends. Inside the handler it would wait for the backup, the backup for
  // the import, and the import for the reply that the handler had not yet sent.
  std::future<std::expected<services::game::profile_backups::ProfileBackupInfo, std::string>>
      backup;
  std::future<std::expected<services::build_export::ExportResult, std::string>> exported;
  // Gathers the names of the jobs that reported waiting for an instance. A set is used so that a
  // job that says so more than once still counts as one.
  const auto waits_of = [](const std::vector<fakes::RecordedEvent>& events) {
    std::set<std::string> jobs;
    for (const auto& e : events)
      if (e.name == "job-waiting" && e.payload.contains("\"waiting\":\"Ожидание: сборка"))
        jobs.insert(Json::parse(e.payload)["job"].get<std::string>());
    return jobs;
  };
  // The import has asked for m1.jar and cannot go on until this handler replies, so what runs here
  // sees the instance in the middle of an import.
  fake.server.on("GET", "/files/m1.jar", [&](const fakes::RecordedRequest&) {
    in_folder = files_below(made->directory);
    in_tree = tree_of(made->id);
    auto copy = services::game::profile_tools::duplicate_profile(app, made->id);
    // Success is turned into a word of its own. If the copy did go through, the comparison after
    // the import fails and shows "copied" instead of the busy message.
    copied = copy ? "copied" : copy.error();
    auto rename = services::game::profiles::rename_profile(made->id, "Renamed");
    renamed = rename ? "renamed" : rename.error();
    // The backup and the export block until the import lets go, so they need threads of their own.
    // Called directly here, they would keep the reply from being sent and the import would never
    // finish.
    backup = std::async(std::launch::async, [&] {
      return services::game::profile_backups::create_profile_backup(app, made->id);
    });
    exported = std::async(std::launch::async, [&] {
      return services::build_export::export_build(app, {.build_id = made->id,
                                                        .selection = {{"."}, {}},
                                                        .format = "zip",
                                                        .out_path = out.string()});
    });
    // The reply is held back until both jobs have said that they wait. Without this the import
    // could end before either had started, and the test would pass or fail by timing.
    EXPECT_TRUE(app.wait_until([&](const auto& events) {
      return waits_of(events) == std::set<std::string>{"backup", "export"};
    }));
    return Reply::ok("M1");
  });
  // The second file is there to show what "whole" means. A backup or export that started once
  // m1.jar was in place could lack m2.jar, so both names are looked for in each archive.
  const Json index = {{"files",
                       {entry_for("mods/m1.jar", fake.server.url("/files/m1.jar"), "M1"),
                        file_entry("mods/m2.jar", "M2")}}};
  const fs::path pack = write_pack("p.mrpack", {{"modrinth.index.json", index.dump()}});
  auto imported = download::import_mrpack(app, made->id, pack.string());
  ASSERT_TRUE(imported) << imported.error();

  EXPECT_TRUE(any_partial(in_folder)) << "the file was being fetched";
  // The "mods" folder must be in the tree, which shows that the tree was really read. Otherwise an
  // empty list would satisfy the next check without proving anything.
  EXPECT_TRUE(std::ranges::find(in_tree, "mods") != in_tree.end())
      << testing::PrintToString(in_tree);
  EXPECT_FALSE(any_partial(in_tree)) << testing::PrintToString(in_tree);
  const std::string busy =
      "Не выполнено: сборка сейчас занята другой операцией. Повторите, когда это закончится.";
  EXPECT_EQ(copied, busy);
  EXPECT_EQ(renamed, busy);
  // The refused copy must not have left a second folder.
  EXPECT_EQ(instance_count(), 1u);
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "mods/m1.jar"), "M1");
  EXPECT_EQ(fakes::read_file(fs::path(made->directory) / "mods/m2.jar"), "M2");
  // `get()` waits for the job to end. It is called only after the import has returned and let the
  // instance go, so the wait can finish.
  const auto backed_up = backup.get();
  ASSERT_TRUE(backed_up) << backed_up.error();
  const auto done = exported.get();
  ASSERT_TRUE(done) << done.error();
  for (const auto& names : {entries_of(backed_up->path), entries_of(out)}) {
    EXPECT_TRUE(std::ranges::find(names, "mods/m1.jar") != names.end());
    EXPECT_TRUE(std::ranges::find(names, "mods/m2.jar") != names.end());
    EXPECT_FALSE(any_partial(names)) << testing::PrintToString(names);
  }
}

TEST_F(MrpackImport, DownloadedPackIconAndFailedFile) {
  // The pack's name is blank, so the instance has to take one from the name of the downloaded
  // file.
  const Json index = {{"name", "  "}, {"files", {file_entry("mods/a.jar", "A")}}};
  fake.host_file("p.mrpack", make_zip({{"modrinth.index.json", index.dump()}}));
  fake.host_file("icon", "PNG bytes");
  // The suggested name "../x/pack 1.mrpack" climbs out of its folder. Only its last part may be
  // used, without the extension, which gives the "-pack 1" expected at the end of the instance's
  // name.
  auto downloaded = download::download_modrinth_modpack_and_import(
      app, fake.server.url("/files/p.mrpack"), "../x/pack 1.mrpack",
      fake.server.url("/files/icon"));
  ASSERT_TRUE(downloaded) << downloaded.error();
  const auto* summary = &downloaded->summary;
  EXPECT_TRUE(summary->name.ends_with("-pack 1")) << summary->name;
  EXPECT_EQ(summary->icon_path, (fs::path(summary->directory) / "icon.png").string());
  EXPECT_EQ(fakes::read_file(fs::path(summary->directory) / "icon.png"), "PNG bytes");
  const fs::path packs = *services::game::cache::tmp_cache_dir() / "modrinth_modpacks";
  // The downloaded archive is only needed during the import, so the cache folder has to be empty
  // again after a success, and below after a failure.
  EXPECT_TRUE(fs::is_empty(packs));
  fake.host_file("plain.mrpack", make_zip({{"overrides/a.txt", "a"}}));
  EXPECT_EQ(download::download_modrinth_modpack_and_import(
                app, fake.server.url("/files/plain.mrpack"), "plain.mrpack", std::nullopt)
                .error(),
            "В .mrpack нет modrinth.index.json");
  EXPECT_TRUE(fs::is_empty(packs)) << "a failed import removes the downloaded pack too";

  const Json failing = {
      {"files", {entry_for("mods/gone.jar", fake.server.url("/files/gone"), "G")}}};
  const fs::path pack = write_pack("f.mrpack", {{"modrinth.index.json", failing.dump()}});
  // A blank icon link counts as no icon: the only failure reported is that of the missing file.
  auto kept = download::import_mrpack_as_new_profile(app, pack.string(), "  ");
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_EQ(kept->files.failed_files.size(), 1u);
  EXPECT_EQ(
      kept->files.failed_files[0].reason,
      "Modrinth вернул ошибку 404 Not Found при скачивании " + fake.server.url("/files/gone"));
  // The first downloaded pack and this one make two. The pack without an index in between must
  // have left nothing.
  EXPECT_EQ(instance_count(), 2u) << "a failed download keeps the new instance";
}

// Each download of an import past its bound: the pack itself (2 GiB, refused at its length), a
// file that declares no size (512 MiB, refused as it streams) and the icon (8 MiB). None is held
// in memory, and none leaves a file behind; the refused file is named while its instance stays,
// and a refused icon only leaves the instance without one.
TEST_F(MrpackImport, DownloadsPastTheirBoundsAreRefusedWithFlatMemory) {
  // One byte above 2 GiB, with its length announced, so the import can refuse it without reading
  // the body.
  fake.server.on_get("/files/huge.mrpack", {Reply::generated(2 * fakes::GiB + 1)});
  // The reply does not tell its length, so the import has to count bytes as they arrive. It serves
  // twice below, first as a pack's file and then as an icon, and each use meets its own bound.
  fake.server.on_get("/files/huge", {Reply::generated(2 * fakes::GiB, Reply::Length::unknown)});
  const fs::path packs = *services::game::cache::tmp_cache_dir() / "modrinth_modpacks";
  {
    // Each block has its own measurement, so growth in one is not charged to the next. In the
    // blocks below it starts after the pack has been written, which leaves the building of the
    // archive out of the figure.
    const fakes::PeakMemory peak;
    auto refused = download::download_modrinth_modpack_and_import(
        app, fake.server.url("/files/huge.mrpack"), "huge.mrpack", std::nullopt);
    // The figure goes into the test report as a property, so it can be read there even when the
    // test passes.
    RecordProperty("peak_mib_pack", std::to_string(peak.growth() / fakes::MiB));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Файл .mrpack больше 2 ГиБ");
    EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
    EXPECT_TRUE(fakes::entry_names(packs).empty());
  }
  {
    Json unsized = entry_for("mods/a.jar", fake.server.url("/files/huge"), "A");
    // With "fileSize" gone there is no declared size to hold the body to, and only the general
    // bound for a pack's file can stop it.
    unsized.erase("fileSize");
    const fs::path pack =
        write_pack("p.mrpack", {{"modrinth.index.json", Json{{"files", {unsized}}}.dump()}});
    const fakes::PeakMemory peak;
    auto kept = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
    RecordProperty("peak_mib_file", std::to_string(peak.growth() / fakes::MiB));
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept->files.failed_files.size(), 1u);
    EXPECT_EQ(kept->files.failed_files[0].reason, "Файл сборки mods/a.jar больше 512 МиБ");
    EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
    // The listing must be empty, which rules out a leftover partial file as well as the finished
    // one.
    EXPECT_EQ(fakes::entry_names(fs::path(kept->summary.directory) / "mods"),
              std::vector<std::string>{});
  }
  {
    const fs::path pack = write_pack(
        "i.mrpack",
        {{"modrinth.index.json", Json{{"files", {file_entry("mods/a.jar", "A")}}}.dump()}});
    const fakes::PeakMemory peak;
    auto imported =
        download::import_mrpack_as_new_profile(app, pack.string(), fake.server.url("/files/huge"));
    RecordProperty("peak_mib_icon", std::to_string(peak.growth() / fakes::MiB));
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
    EXPECT_FALSE(imported->summary.icon_path);
    // Neither an icon nor a partial download of one may remain, under whatever extension. The
    // pack's own file is still in place, so the refused icon did not disturb the rest of the
    // import.
    for (const auto& name : fakes::entry_names(imported->summary.directory))
      EXPECT_TRUE(name.find("icon") == std::string::npos && name.find(".part") == std::string::npos)
          << name;
    EXPECT_EQ(fakes::read_file(fs::path(imported->summary.directory) / "mods/a.jar"), "A");
  }
}

// Sizes the index declares are held against the free space of the disk before anything is
// fetched: one file larger than it, or all of them together.
TEST_F(MrpackImport, DeclaredSizesPastTheFreeSpaceRefuseThePackBeforeAnyRequest) {
  // The sizes below are derived from the real free space, so the test works on a disk of whatever
  // size.
  const auto free_space = fs::space(home.path()).available;
  Json huge = file_entry("mods/huge.jar", "H");
  huge["fileSize"] = 1'000'000'000'000'000ull;
  Json half_a = file_entry("mods/a.jar", "A");
  // Each of the two files takes two thirds of the free space: with 300 GiB free that is 200 GiB
  // each, which fits, but 400 GiB together, which does not. Dividing before multiplying keeps the
  // product from overflowing, and the wide margin allows for small changes on the disk during the
  // test.
  half_a["fileSize"] = free_space / 3 * 2;
  Json half_b = file_entry("mods/b.jar", "B");
  half_b["fileSize"] = free_space / 3 * 2;
  // In the first case the file that would fit comes first, so the message has to pick out the one
  // that does not. The expected texts stop before the amount of free space, which can change
  // between this test's reading and the import's.
  const struct {
    const char* name;
    Json files;
    std::string start;
  } cases[] = {
      {"one file",
       {half_a, huge},
       "Файл сборки mods/huge.jar (" + infra::text::size_text(1'000'000'000'000'000ull) +
           ") не помещается на диске: свободно "},
      {"together",
       {half_a, half_b},
       "Файлы сборки (" + infra::text::size_text(free_space / 3 * 4) +
           ") не помещаются на диске: свободно "},
  };
  const auto made = target_instance();
  ASSERT_TRUE(made);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pack =
        write_pack("big.mrpack", {{"modrinth.index.json", Json{{"files", c.files}}.dump()},
                                  {"overrides/options.txt", "new"}});
    auto fresh = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
    ASSERT_FALSE(fresh);
    EXPECT_TRUE(fresh.error().starts_with(c.start)) << fresh.error();
    EXPECT_EQ(instance_count(), 1u);
    auto into = download::import_mrpack(app, made->id, pack.string());
    ASSERT_FALSE(into);
    EXPECT_TRUE(into.error().starts_with(c.start)) << into.error();
    // The target never had an options.txt, so one here could only come from the pack. Its absence
    // shows that the sizes are checked before the overrides are unpacked.
    EXPECT_FALSE(fs::exists(fs::path(made->directory) / "options.txt"));
  }
  EXPECT_TRUE(fake.file_requests().empty());
}

// A size the index declares holds a file's body to it, but never past the bound of a pack's
// file: such a file is refused before it is requested.
TEST_F(MrpackImport, ADeclaredSizePastTheFileBoundIsRefusedBeforeAnyRequest) {
  // One byte above the bound, the smallest declared size that has to be refused.
  const std::uint64_t declared = infra::body_bounds::MAX_CONTENT_FILE_BYTES + 1;
  // The free-space check runs before this one. On a disk without room for the declared size it
  // would answer with its own message, and the test would say nothing about the bound.
  if (fs::space(home.path()).available <= declared)
    GTEST_SKIP() << "the free-space check refuses the pack first on this disk";
  // The file is really hosted, so a request made by mistake would be answered and counted, not
  // lost as an error.
  fake.server.on_get("/files/big.jar", {Reply::generated(8 << 20)});
  fake.server.on_get("/files/small.jar", {Reply::ok("S")});
  // A file listed before it is not fetched either: the pack is refused as a whole.
  const Json small = entry_for("mods/s.jar", fake.server.url("/files/small.jar"), "S");
  Json big = entry_for("mods/a.jar", fake.server.url("/files/big.jar"), "A");
  big["fileSize"] = declared;
  const fs::path pack =
      write_pack("big.mrpack", {{"modrinth.index.json", Json{{"files", {small, big}}}.dump()}});
  auto refused = download::import_mrpack_as_new_profile(app, pack.string(), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Файл сборки mods/a.jar больше 512 МиБ (заявлено " +
                                 std::to_string(declared) + " байт)");
  EXPECT_EQ(fake.server.count("GET", "/files/big.jar"), 0u);
  EXPECT_EQ(fake.server.count("GET", "/files/small.jar"), 0u);
  EXPECT_EQ(instance_count(), 0u);
}

// These rules are plain functions of their arguments, so the test needs no fixture, home or host.
TEST(MrpackRules, PathArgumentsAndLoaderKeys) {
  EXPECT_EQ(download::resolve_file_path("file:///Users/u/p.mrpack"), "/Users/u/p.mrpack");
  EXPECT_EQ(download::resolve_file_path(" \tfile:///Users/u/p.mrpack\n"), "/Users/u/p.mrpack");
  // Nothing is left after the scheme, and the empty result is what the import reports as a file
  // not found.
  EXPECT_EQ(download::resolve_file_path("file://"), "");
  // Without a scheme the text is already a path, so "%20" stays as it is and is not turned into a
  // space.
  EXPECT_EQ(download::resolve_file_path("/a%20b.mrpack"), "/a%20b.mrpack");

  using Deps = std::map<std::string, std::string>;
  // The rows fix the order of preference and the treatment of blanks. Fabric and NeoForge each win
  // over Forge, and "neo-forge" means the same loader as "neoforge". A version of " 1 " is trimmed
  // to "1", while a blank one keeps the loader but gives no version. A missing "minecraft" falls
  // back to 1.20.1, but one that is present and empty stays empty.
  struct Case {
    Deps deps;
    const char* game;
    const char* loader;
    std::optional<std::string> loader_version;
  } cases[] = {
      {{{"fabric-loader", "0.15.7"}, {"forge", "2"}}, "1.20.1", "fabric", "0.15.7"},
      {{{"neoforge", "20.4.80"}, {"forge", "2"}}, "1.20.1", "neoforge", "20.4.80"},
      {{{"neo-forge", " 1 "}}, "1.20.1", "neoforge", "1"},
      {{{"quilt-loader", "1"}, {"minecraft", ""}}, "", "quilt", "1"},
      {{{"forge", "  "}}, "1.20.1", "forge", std::nullopt},
      {{{"minecraft", "1.19.2"}}, "1.19.2", "vanilla", std::nullopt},
      {{}, "1.20.1", "vanilla", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = download::mrpack_game_version_and_loader(c.deps);
    EXPECT_EQ(found.game_version, c.game);
    EXPECT_EQ(found.loader, c.loader);
    EXPECT_EQ(found.loader_version, c.loader_version) << c.loader;
  }
}

}  // namespace
