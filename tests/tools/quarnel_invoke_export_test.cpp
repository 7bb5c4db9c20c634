// A build exported as .mrpack through the real quarnel-invoke tool against the loopback
// Modrinth, then imported back as a new instance.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/digest.hpp"
#include "infra/text.hpp"
#include "infra/zip_reader.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFake;
using invoke_tool::invoke;
using Json = nlohmann::json;

// Picks the JSON events out of the tool's error output in the order they were printed, so a caller
// can compare the whole sequence. Parsing runs with exceptions off: a line that is not JSON gives
// a discarded value, which is no object, and is passed over like any object without an "event"
// key.
std::vector<Json> export_events_in(const std::string& errors) {
  std::vector<Json> events;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    auto parsed = Json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.contains("event")) events.push_back(parsed);
  }
  return events;
}

// Returns name and content of each entry in archive order, which the test relies on when it
// indexes the result. A read error and the end of the archive both end the loop, so a broken pack
// shows up as a short list and the caller has to check the size.
std::vector<std::pair<std::string, std::string>> pack_entries_of(const fs::path& archive) {
  std::vector<std::pair<std::string, std::string>> out;
  auto reader = infra::ZipReader::open(archive);
  EXPECT_TRUE(reader) << reader.error();
  while (reader) {
    auto header = reader->next();
    if (!header || !*header) break;
    out.emplace_back((*header)->name, *reader->read_all(1 << 20));
  }
  return out;
}

// Compared byte for byte with the exported index, so indentation, key order and the lack of a
// final newline all count. The keys stand in alphabetical order, as nlohmann::json keeps them by
// default. The fields in braces differ from run to run and are filled in by the test.
constexpr std::string_view GOLDEN_INDEX = R"({
  "dependencies": {
    "fabric-loader": "0.15.7",
    "minecraft": "1.20.1"
  },
  "files": [
    {
      "downloads": [
        "{URL}"
      ],
      "env": {
        "client": "required",
        "server": "required"
      },
      "fileSize": 7,
      "hashes": {
        "sha1": "{SHA1}",
        "sha512": "{SHA512}"
      },
      "path": "mods/a.jar"
    }
  ],
  "formatVersion": 1,
  "game": "minecraft",
  "name": "Экспорт",
  "summary": "",
  "versionId": "{ID}"
})";

TEST(QuarnelInvokeExport, PackWithModrinthFilesAndOverridesImportsBackEqual) {
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  // Has to exist before the first invoke, because the tool runs as a separate process and would
  // otherwise work in the real home.
  fakes::IsolatedHome home;
  ModrinthFake fake;
  auto made = invoke("create_profile", {{"name", "Экспорт"},
                                        {"gameVersion", "1.20.1"},
                                        {"loader", "fabric"},
                                        {"loaderVersion", "0.15.7"}});
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path folder = made.value["directory"].get<std::string>();
  // Seven bytes long: the same 7 comes back as the size in the preview and as fileSize in the
  // index.
  const std::string a = "a bytes";
  fakes::write_file(folder / "mods/a.jar", a);
  fakes::write_file(folder / "mods/b.jar.disabled", "b bytes");
  fakes::write_file(folder / "config/x.cfg", "x=1");
  fakes::write_file(folder / "logs/latest.log", "log");
  fakes::write_file(folder / "config.json.bak", "{}");
  // The launcher's own entries and a loader's cache, which a build never carries.
  fakes::write_file(folder / "settings.json.bak", "{}");
  fakes::write_file(folder / "qrnl-last-launch-args.txt", "args");
  fakes::write_file(folder / ".launcher/item-metadata/mods.json", "{}");
  fakes::write_file(folder / ".fabric/remappedJars/x.jar", "x");
  // a.jar is known without a SHA-512, so the export computes it.
  const std::string url = fake.host_file("a.jar", a);
  // The fake knows only the hash of a.jar's bytes. The disabled b.jar is left unknown to it, which
  // is why that one must travel inside the pack as an override.
  fake.know_file(fakes::sha1_hex(a), {{"id", "A"},
                                      {"project_id", "pa"},
                                      {"files",
                                       {{{"id", "fa"},
                                         {"url", url},
                                         {"filename", "a.jar"},
                                         {"primary", true},
                                         {"hashes", {{"sha1", fakes::sha1_hex(a)}}}}}}});

  auto tree = invoke("list_build_files", {{"buildId", id}});
  ASSERT_TRUE(tree.ok) << tree.output;
  std::vector<std::string> top;
  for (const auto& node : tree.value) top.push_back(node["path"]);
  // The test wrote nothing into resourcepacks or shaderpacks, so those two come from the tool
  // itself. Files and folders that a build does not carry are missing already at this stage, while
  // logs is still offered for selection.
  EXPECT_EQ(top,
            (std::vector<std::string>{"config", "logs", "mods", "resourcepacks", "shaderpacks"}));

  // Shared by the preview and the export so that both describe the same choice. "." takes the
  // whole build and the ignore list is empty, so whatever is absent from the results, such as
  // logs/latest.log, was left out by the tool and not by the request.
  const Json selection = {{"buildId", id}, {"selected", {"."}}, {"ignores", Json::array()}};
  Json preview_args = selection;
  preview_args["format"] = "mrpack";
  auto preview = invoke("preview_export", preview_args);
  ASSERT_TRUE(preview.ok) << preview.output;
  // The file found on Modrinth comes first, then the overrides ordered by path. The comparison
  // covers the whole array, so an extra file such as the log would fail it too.
  EXPECT_EQ(preview.value["files"],
            (Json{{{"path", "mods/a.jar"}, {"size", 7}, {"source", "modrinth"}},
                  {{"path", "config/x.cfg"}, {"size", 3}, {"source", "override"}},
                  {{"path", "mods/b.jar.disabled"}, {"size", 7}, {"source", "override"}}}));
  EXPECT_TRUE(export_events_in(preview.errors).empty()) << "the preview sends no events";

  // The test does not create the exports folder, so the export has to. The name is Cyrillic to
  // carry a non-ASCII path through the arguments, the events and the file system.
  const fs::path out = home.path() / "exports/Экспорт.mrpack";
  Json export_args = selection;
  export_args["format"] = "mrpack";
  export_args["outPath"] = out.string();
  auto exported = invoke("export_build", export_args);
  ASSERT_TRUE(exported.ok) << exported.output << exported.errors;
  EXPECT_EQ(exported.value, (Json{{"path", out.string()},
                                  {"skipped_files", Json::array()},
                                  {"resolved_count", 1},
                                  {"override_count", 2}}));

  const auto entries = pack_entries_of(out);
  // The index and two overrides. a.jar is not among them: the pack names it only by URL and
  // hashes.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "modrinth.index.json");
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"overrides/config/x.cfg", "x=1"}));
  EXPECT_EQ(entries[2],
            (std::pair<std::string, std::string>{"overrides/mods/b.jar.disabled", "b bytes"}));
  // The URL depends on the running fake and the id on the profile just made, so the expected text
  // can only be completed here.
  std::string golden(GOLDEN_INDEX);
  golden = infra::text::replace_all(golden, "{URL}", url);
  golden = infra::text::replace_all(golden, "{SHA1}", fakes::sha1_hex(a));
  golden = infra::text::replace_all(golden, "{SHA512}", infra::sha512::hex_of(a));
  golden = infra::text::replace_all(golden, "{ID}", id);
  EXPECT_EQ(entries[0].second, golden);
  // Counts what goes into the pack uncompressed: the index, 3 bytes of x.cfg and 7 of the disabled
  // jar. The 7 bytes of a.jar are not added, since it is only linked.
  EXPECT_EQ(preview.value["total_bytes"], golden.size() + 3 + 7);

  // The same sum as in the preview, 3 + 7 = 10 bytes over the index, so the progress must end
  // exactly at the total promised before.
  const std::uint64_t total = golden.size() + 10;
  const auto p = [&](std::uint64_t written, const std::string& current) {
    return Json{{"event", "export-progress"},
                {"payload",
                 {{"bytes_written", written}, {"current_file", current}, {"total_bytes", total}}}};
  };
  // The steps before writing have no byte counts yet: both numbers are 0 and the step's text takes
  // the place of the file name.
  const auto status = [](const std::string& text) {
    return Json{{"event", "export-progress"},
                {"payload", {{"bytes_written", 0}, {"current_file", text}, {"total_bytes", 0}}}};
  };
  // The index is reported once, after it is written. Each override is reported twice, before and
  // after its bytes: with an index of G bytes the counts run G, G, G+3, G+3, G+10. Comparing the
  // full vector also fixes the order and rules out further events.
  EXPECT_EQ(export_events_in(exported.errors),
            (std::vector<Json>{status("Хеширование модов…"),
                               status("Поиск на Modrinth…"),
                               p(golden.size(), "modrinth.index.json"),
                               p(golden.size(), "config/x.cfg"),
                               p(golden.size() + 3, "config/x.cfg"),
                               p(golden.size() + 3, "mods/b.jar.disabled"),
                               p(total, "mods/b.jar.disabled"),
                               {{"event", "export-finished"},
                                {"payload",
                                 {{"override_count", 2},
                                  {"path", out.string()},
                                  {"resolved_count", 1},
                                  {"skipped_files", Json::array()}}}}}));

  // The fake must still be serving here: the pack holds no bytes of a.jar, so the import has to
  // fetch them from the URL in the index.
  auto imported = invoke("import_mrpack_as_new_profile", {{"mrpackPath", out.string()}});
  ASSERT_TRUE(imported.ok) << imported.output << imported.errors;
  // The pack import takes the loader kind from the index but not its version; beside the
  // instance it came from, it shows its folder's name.
  for (const char* key : {"game_version", "loader"})
    EXPECT_EQ(imported.value[key], made.value[key]) << key;
  EXPECT_EQ(imported.value["name"], made.value["name"].get<std::string>() + "-1");
  EXPECT_EQ(imported.value["failed_files"], Json::array());
  const fs::path copy = imported.value["directory"].get<std::string>();
  EXPECT_EQ(fakes::read_file(copy / "mods/a.jar"), a);
  // The suffix survives the round trip, so a mod that was switched off does not come back enabled.
  EXPECT_EQ(fakes::read_file(copy / "mods/b.jar.disabled"), "b bytes");
  EXPECT_EQ(fakes::read_file(copy / "config/x.cfg"), "x=1");
  EXPECT_FALSE(fs::exists(copy / "logs"));
  EXPECT_NE(imported.value["id"], id);
}

}  // namespace
