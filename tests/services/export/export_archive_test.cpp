// Writing exported archives and previewing them, on real instances and real ZIP files, with
// Modrinth on loopback.
#include "services/export/export_archive.hpp"

#include <gtest/gtest.h>

#include <random>

#include "fakes/file_size_limit.hpp"
#include "fakes/modrinth_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/zip_names.hpp"
#include "infra/digest.hpp"
#include "infra/zip_reader.hpp"
#include "services/export/out_path.hpp"
#include "services/export/preview.hpp"
#include "services/game/profiles/content_items.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/modrinth/download/mrpack_import.hpp"

namespace {

namespace fs = std::filesystem;
namespace ex = services::build_export;
using Json = nlohmann::json;

// The defaulted equality compares name and bytes, so comparing two lists of entries checks
// contents and archive order at once.
struct ArchiveEntry {
  std::string name;
  std::string content;
  bool operator==(const ArchiveEntry&) const = default;
};

// Reads the entries in the order they are stored. The reader works as a stream: read_all gives the
// content of the entry that next just returned, so it must be called before moving on.
std::vector<ArchiveEntry> archive_entries_of(const fs::path& archive) {
  auto reader = infra::ZipReader::open(archive);
  EXPECT_TRUE(reader) << reader.error();
  std::vector<ArchiveEntry> out;
  while (reader) {
    auto header = reader->next();
    if (!header || !*header) break;
    out.push_back({(*header)->name, *reader->read_all(64 << 20)});
  }
  return out;
}

std::vector<std::string> archive_names_of(const std::vector<ArchiveEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// The fixed seed gives the same bytes on each run. Random bytes hardly compress, so an archive of
// them stays about as large as its input, which the size limit test depends on.
std::string archive_random_bytes(std::size_t n) {
  std::mt19937 gen(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Each test works on a real instance made in an isolated home, with exports running against a
// loopback Modrinth and a handle that records events. The instance name contains a colon and a
// question mark so that the default archive name has something to replace. The home is declared
// first, so it is built before the other members and destroyed after them.
class ExportArchive : public testing::Test {
 protected:
  void SetUp() override {
    auto made = services::game::profiles::create_profile_impl({.name = "My: Pack?",
                                                               .game_version = "1.20.1",
                                                               .loader = "fabric",
                                                               .loader_version = "0.15.7",
                                                               .icon_source_path = {},
                                                               .initial_settings = {}});
    ASSERT_TRUE(made) << made.error();
    id = made->id;
    folder = made->directory;
  }
  void put(const std::string& rel, const std::string& bytes) {
    fakes::write_file(folder / rel, bytes);
  }
  // Selects without ignores of its own. When no path is given, the export picks its default place
  // and name.
  std::expected<ex::ExportResult, std::string> run(std::vector<std::string> selected,
                                                   std::string format,
                                                   std::optional<std::string> out = std::nullopt) {
    return ex::export_build(app, {.build_id = id,
                                  .selection = {.selected = std::move(selected), .ignores = {}},
                                  .format = std::move(format),
                                  .out_path = std::move(out)});
  }
  // Events pile up in the handle over the whole test, so after a second export this returns those
  // of both.
  std::vector<Json> progress() const {
    std::vector<Json> out;
    for (const auto& e : app.events_named("export-progress")) out.push_back(Json::parse(e.payload));
    return out;
  }
  std::vector<std::string> leftovers(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
  }

  fakes::IsolatedHome home;
  fakes::ModrinthFake fake;
  fakes::RecordingAppHandle app;
  std::string id;
  fs::path folder;
};

// An unknown format is not an error, and the two readers fall back differently: preview takes tar
// as mrpack, export takes it as zip. Both ignore case and outer blanks.
TEST_F(ExportArchive, FormatsAreReadDifferentlyByPreviewAndExport) {
  using F = ex::ArchiveFormat;
  EXPECT_EQ(ex::preview_format(std::nullopt), F::mrpack);
  EXPECT_EQ(ex::preview_format(" ZIP "), F::zip);
  EXPECT_EQ(ex::preview_format("tar"), F::mrpack);
  EXPECT_EQ(ex::export_format("tar"), F::zip);
  EXPECT_EQ(ex::export_format(""), F::zip);
  EXPECT_EQ(ex::export_format(" MrPack"), F::mrpack);

  put("options.txt", "o");
  auto zipped = run({"."}, " zip ");
  ASSERT_TRUE(zipped) << zipped.error();
  // The colon and the question mark of the instance name each become an underscore, and the id
  // follows after a dash.
  EXPECT_TRUE(zipped->path.ends_with("/Downloads/My_ Pack_-" + id + ".zip")) << zipped->path;
  EXPECT_EQ(archive_names_of(archive_entries_of(zipped->path)),
            (std::vector<std::string>{"config.json", "options.txt", "settings.json"}));
}

TEST_F(ExportArchive, DefaultNameReplacesUnsafeCharactersOrFallsBackToTheId) {
  models::profile::InstanceConfig config;
  // All nine characters to be replaced, plus a trailing blank that is kept in front of the dash.
  config.name = "a\\b/c:d*e?f\"g<h>i|j ";
  EXPECT_EQ(ex::default_archive_name(ex::ArchiveFormat::mrpack, "abc", config),
            "a_b_c_d_e_f_g_h_i_j -abc.mrpack");
  // Without a readable config the id takes the place of the name, so it appears twice.
  EXPECT_EQ(ex::default_archive_name(ex::ArchiveFormat::zip, "abc", std::nullopt), "abc-abc.zip");
}

TEST_F(ExportArchive, EmptySelections) {
  // The folder out/new does not exist yet; the export has to create it.
  auto pack = run({}, "mrpack", (home.path() / "out/new/p.mrpack").string());
  ASSERT_TRUE(pack) << pack.error();
  const auto entries = archive_entries_of(pack->path);
  // A pack with nothing selected still holds its index, which also counts for progress: one event
  // whose written and total bytes both equal the size of the index.
  ASSERT_EQ(archive_names_of(entries), std::vector<std::string>{"modrinth.index.json"});
  const auto events = progress();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["bytes_written"], entries[0].content.size());
  EXPECT_EQ(events[0]["total_bytes"], entries[0].content.size());
  EXPECT_EQ(events[0]["current_file"], "modrinth.index.json");
  EXPECT_EQ(pack->override_count, 0u);

  auto zip = run({}, "zip", (home.path() / "out/z.zip").string());
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_TRUE(archive_entries_of(zip->path).empty());
  // The handle still holds the event of the pack above, so a count of one means the ZIP added
  // none.
  EXPECT_EQ(progress().size(), 1u) << "no progress for an empty ZIP";
  const auto finished = app.events_named("export-finished");
  ASSERT_EQ(finished.size(), 2u);
  // The payload is compared as text, so the order of its keys matters too.
  EXPECT_EQ(finished[1].payload, R"({"override_count":0,"path":")" + zip->path +
                                     R"(","resolved_count":0,"skipped_files":[]})");
}

TEST_F(ExportArchive, ProgressComesPerChunkAndRepeatedExportsReplaceTheFile) {
  // 300 KiB is 307200 bytes, which is no whole multiple of the 128 KiB chunk and so also covers a
  // short last chunk.
  const std::string big = archive_random_bytes(300 * 1024);
  put("world/region.mca", big);
  put("world/small.dat", "s");
  const std::string out = (home.path() / "exports/b.zip").string();
  fakes::write_file(out, "an older export");
  auto result = run({"world"}, "zip", out);
  ASSERT_TRUE(result) << result.error();
  std::vector<std::uint64_t> written;
  for (const auto& e : progress()) {
    written.push_back(e["bytes_written"]);
    EXPECT_EQ(e["total_bytes"], big.size() + 1);
  }
  // Each file reports once at its start and then after every chunk: 0, 131072, 262144 and 307200
  // for the large file, then 307200 again as the small one begins and 307201 when its single byte
  // is in.
  EXPECT_EQ(written, (std::vector<std::uint64_t>{0, 131072, 262144, 307200, 307200, 307201}));
  EXPECT_EQ(archive_entries_of(out),
            (std::vector<ArchiveEntry>{{"world/region.mca", big}, {"world/small.dat", "s"}}));
  EXPECT_EQ(result->override_count, 2u);
  EXPECT_EQ(leftovers(home.path() / "exports"), std::vector<std::string>{"b.zip"})
      << "no temporary file is left beside it";
}

TEST_F(ExportArchive, UnicodeNamesAreStoredAsFlaggedUtf8WhateverTheLocale) {
  const std::string name = "config/Ünïcode настройки.txt";
  put(name, "ru");
  fakes::in_each_locale([&](const std::string& locale) {
    const fs::path out = home.path() / ("pack-" + locale + ".mrpack");
    auto pack = run({"config"}, "mrpack", out.string());
    ASSERT_TRUE(pack) << pack.error();
    // Python reads the names as an independent check that another program sees the same text.
    EXPECT_EQ(fakes::names_read_by_python(out),
              (std::vector<std::string>{"modrinth.index.json", "overrides/" + name}));
    const auto stored = fakes::stored_names(fakes::read_file(out));
    ASSERT_EQ(stored.size(), 2u);
    // The second entry is the override, as the index comes first. The flag marks the name as
    // UTF-8; without it a reader may decode the bytes in some other code page.
    EXPECT_TRUE(stored[1].local_flags & fakes::ZIP_UTF8_FLAG);
  });
}

TEST_F(ExportArchive, VanishedOrChangedFilesAreSkippedAndTheExportGoesOn) {
  put("a.txt", "a");
  put("b.txt", "b");
  put("c.txt", "c");
  // Between collecting and copying: while the first file is written, the second goes and the
  // third grows.
  struct Mutating : fakes::RecordingAppHandle {
    fs::path dir;
    void emit(std::string_view event, std::string payload) override {
      // Relies on the event being delivered during the export, after the sizes were collected. The
      // event for a.txt comes more than once, which does no harm: removing a file that is already
      // gone is not an error, and c.txt is rewritten with the same text.
      if (event == "export-progress" && Json::parse(payload)["current_file"] == "a.txt") {
        fs::remove(dir / "b.txt");
        fakes::write_file(dir / "c.txt", "grown");
      }
      // Passes the event on, so it is still recorded as usual.
      RecordingAppHandle::emit(event, std::move(payload));
    }
  } mutating;
  mutating.dir = folder;
  // Calls the export directly because run always uses the fixture's own handle.
  auto result = ex::export_build(
      mutating, {.build_id = id,
                 .selection = {.selected = {"a.txt", "b.txt", "c.txt"}, .ignores = {}},
                 .format = "zip",
                 .out_path = (home.path() / "s.zip").string()});
  ASSERT_TRUE(result) << result.error();
  // A file counts as changed when its size no longer matches: c.txt was collected with one byte
  // and now has five. Neither file reaches the archive or the override count.
  EXPECT_EQ(result->skipped_files, (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(result->override_count, 1u);
  EXPECT_EQ(archive_names_of(archive_entries_of(result->path)), std::vector<std::string>{"a.txt"});
}

// A name that is not UTF-8 cannot be stored in the archive: its file, and every file of a folder
// of such a name, is named among the skipped (invalid bytes replaced) instead of left out in
// silence. What the ignore patterns exclude stays out without a word.
TEST_F(ExportArchive, FilesWhoseNamesAreNotTextAreListedAsSkipped) {
  put("a.txt", "a");
  // The hex escape ends at the dot, which is not a hex digit, so the name holds the single byte
  // 0xFF. That byte can never occur in UTF-8.
  put("config/b\xff.cfg", "b");
  put("saves/w\xfe/level.dat", "w");
  put("logs/x\xff.log", "ignored");
  for (const std::string format : {"zip", "mrpack"}) {
    SCOPED_TRACE(format);
    auto result = ex::export_build(app, {.build_id = id,
                                         .selection = {.selected = {"."}, .ignores = {"logs/"}},
                                         .format = format,
                                         .out_path = (home.path() / ("s." + format)).string()});
    ASSERT_TRUE(result) << result.error();
    // Each invalid byte shows as the replacement character U+FFFD. The bad name under logs is
    // absent, because the ignores apply before names are judged.
    EXPECT_EQ(result->skipped_files,
              (std::vector<std::string>{"config/b\uFFFD.cfg", "saves/w\uFFFD/level.dat"}));
    // Takes the last event, since the handle keeps the one from the previous format too.
    const auto finished = Json::parse(app.events_named("export-finished").back().payload);
    EXPECT_EQ(finished["skipped_files"].size(), 2u);
    const auto names = archive_names_of(archive_entries_of(result->path));
    // A ZIP stores files under their own paths, while a pack puts them below overrides.
    EXPECT_NE(std::ranges::find(names, format == "zip" ? "a.txt" : "overrides/a.txt"), names.end());
  }
}

TEST_F(ExportArchive, AFailedArchiveWriteFailsTheExportAndKeepsThePreviousPack) {
  // 2 MiB that will not compress, so the archive is sure to run into the limit of 256 KiB.
  put("world/region.mca", archive_random_bytes(2 << 20));
  const fs::path out = home.path() / "packs/p.zip";
  fakes::write_file(out, "the previous pack");
  // Files of this process may not grow past 256 KiB while the export runs.
  std::expected<ex::ExportResult, std::string> result;
  {
    // The limit covers the whole process, so the inner block lifts it before the checks; that is
    // why result is declared outside.
    fakes::FileSizeLimit limit(256 * 1024);
    result = run({"world"}, "zip", out.string());
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "i/o error: File too large");
  EXPECT_TRUE(app.events_named("export-finished").empty());
  // The old pack survives because the new archive replaces it only once it is complete. The folder
  // listing below shows that the partial file is removed as well.
  EXPECT_EQ(fakes::read_file(out), "the previous pack");
  EXPECT_EQ(leftovers(out.parent_path()), std::vector<std::string>{"p.zip"});
}

TEST_F(ExportArchive, PreviewShowsKnownModsFirstThenTheOverrides) {
  put("mods/known.jar.disabled", "K");
  put("mods/local.jar", "L");
  put("config/x.cfg", "cfg");
  put("logs/latest.log", "log");
  // The mod is recognised by the SHA-1 of its content, not by its name: the file on disk is
  // known.jar.disabled, while the fake knows it as k.jar.
  fake.know_file(
      fakes::sha1_hex("K"),
      {{"id", "v"},
       {"project_id", "p"},
       {"files",
        {{{"id", "f"},
          {"url", "https://cdn/k.jar"},
          {"filename", "k.jar"},
          {"primary", true},
          {"hashes", {{"sha1", fakes::sha1_hex("K")}, {"sha512", infra::sha512::hex_of("K")}}}}}}});
  auto preview = ex::preview_export(id, {.selected = {"."}, .ignores = {}}, std::nullopt);
  ASSERT_TRUE(preview) << preview.error();
  // The recognised mod leads although config would sort before mods; the overrides follow in path
  // order. The log and the instance's own JSON files are missing because no format means a pack,
  // with its default ignores.
  EXPECT_EQ(::json::write_compact(preview->files),
            R"([{"path":"mods/known.jar.disabled","size":1,"source":"modrinth"},)"
            R"({"path":"config/x.cfg","size":3,"source":"override"},)"
            R"({"path":"mods/local.jar","size":1,"source":"override"}])");
  EXPECT_EQ(preview->download_bytes, 1u);
  EXPECT_EQ(preview->resolved_count, 1u);
  EXPECT_EQ(preview->override_count, 2u);
  auto pack = run({"."}, "mrpack", (home.path() / "p.mrpack").string());
  ASSERT_TRUE(pack) << pack.error();
  const auto entries = archive_entries_of(pack->path);
  // The total is the size of the index plus the overrides, 3 bytes of x.cfg and 1 of local.jar.
  // The byte of the hosted mod is counted under download_bytes instead.
  EXPECT_EQ(preview->total_bytes, entries[0].content.size() + 4);

  auto zip = ex::preview_export(id, {.selected = {"."}, .ignores = {"*.cfg"}}, "zip");
  ASSERT_TRUE(zip);
  // A ZIP looks nothing up, so even the known mod travels as a file.
  EXPECT_EQ(zip->resolved_count, 0u);
  EXPECT_EQ(zip->override_count, 5u)
      << "config.json, settings.json, logs and the mods travel in a ZIP";
  EXPECT_EQ(ex::preview_export("missing", {}, std::nullopt).error(), "Папка не найдена");
}

// A mod switched off stays off in the pack and in the instance made from it, whether Modrinth
// hosts it or it travels in the archive. A link in the instance is exported as the file it leads
// to inside the instance; one that leads out is left out and named, its target never read.
TEST_F(ExportArchive, DisabledModsStayOffAndLinksOutAreNamedThroughExportAndImport) {
  const std::string lithium = "lithium bytes";
  put("mods/lithium.jar.disabled", lithium);
  put("mods/own.jar.disabled", "own");
  put("mods/on.jar", "on");
  put("shared/inside.jar", "inside");
  fs::create_symlink(folder / "shared/inside.jar", folder / "mods/inside.jar");
  fakes::write_file(home.path() / "elsewhere/secret.jar", "secret");
  fs::create_symlink(home.path() / "elsewhere/secret.jar", folder / "mods/secret.jar");
  fake.know_file(
      fakes::sha1_hex(lithium),
      {{"id", "v"},
       {"project_id", "p"},
       {"files",
        {{{"id", "f"},
          {"url", fake.host_file("lithium.jar", lithium)},
          {"filename", "lithium.jar"},
          {"primary", true},
          {"hashes",
           {{"sha1", fakes::sha1_hex(lithium)}, {"sha512", infra::sha512::hex_of(lithium)}}}}}}});

  auto pack = run({"mods"}, "mrpack", (home.path() / "p.mrpack").string());
  // Only mods is selected. The file behind inside.jar lies in shared, outside the selection, yet
  // its content is exported under the path of the link.
  ASSERT_TRUE(pack) << pack.error();
  EXPECT_EQ(pack->skipped_files, std::vector<std::string>{"mods/secret.jar"});
  EXPECT_EQ(pack->resolved_count, 1u);
  const auto entries = archive_entries_of(pack->path);
  const Json index = Json::parse(entries[0].content);
  ASSERT_EQ(index["files"].size(), 1u);
  // The index keeps the .disabled ending in the path, although the hosted file is called
  // lithium.jar. This is what carries the switched-off state to the importing side.
  EXPECT_EQ(index["files"][0]["path"], "mods/lithium.jar.disabled");
  EXPECT_EQ(std::vector<ArchiveEntry>(entries.begin() + 1, entries.end()),
            (std::vector<ArchiveEntry>{{"overrides/mods/inside.jar", "inside"},
                                       {"overrides/mods/on.jar", "on"},
                                       {"overrides/mods/own.jar.disabled", "own"}}));

  // Imports the pack just written, so the checks from here on cover both directions: lithium comes
  // by download, the other mods out of the overrides.
  auto imported =
      services::modrinth::download::import_mrpack_as_new_profile(app, pack->path, std::nullopt);
  ASSERT_TRUE(imported) << imported.error();
  const fs::path mods = fs::path(imported->summary.directory) / "mods";
  EXPECT_EQ(fakes::read_file(mods / "lithium.jar.disabled"), lithium);
  // A second copy under the plain name would switch the mod on again.
  EXPECT_FALSE(fs::exists(mods / "lithium.jar"));
  auto items = services::game::profiles::list_profile_items(imported->summary.id, "mods");
  ASSERT_TRUE(items) << items.error();
  // The list gives names without the .disabled ending and tells the state in the enabled field.
  // The link has become an ordinary file here, and secret.jar does not appear.
  EXPECT_EQ(::json::write_compact(*items),
            R"([{"name":"inside.jar","enabled":true},{"name":"lithium.jar","enabled":false},)"
            R"({"name":"on.jar","enabled":true},{"name":"own.jar","enabled":false}])");
}

}  // namespace
