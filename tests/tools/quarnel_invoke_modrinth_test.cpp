// Modrinth content through the real quarnel-invoke tool against the loopback Modrinth: required
// dependencies, a repeated download, an update of a disabled item and a .mrpack import.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "fakes/modrinth_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/digest.hpp"
#include "services/game/install/zip_builder.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::ModrinthFake;
using invoke_tool::invoke;
using Json = nlohmann::json;

// Gathers the bare file names into a set, so a comparison doesn't depend on the order in which the
// directory is walked. The folder must exist: the iterator throws on a missing one.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Picks the import's progress payloads out of the tool's error stream, in the order they were
// printed. Parsing runs with exceptions off, so a plain log line becomes a discarded value and is
// passed over, as is an event of another name.
std::vector<Json> progress_lines(const std::string& errors) {
  std::vector<Json> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);) {
    auto parsed = Json::parse(line, nullptr, false);
    // The object check has to come first, because value() throws on anything that is not an
    // object.
    if (parsed.is_object() && parsed.value("event", "") == "mrpack-import-progress")
      lines.push_back(parsed["payload"]);
  }
  return lines;
}

TEST(QuarnelInvokeModrinth, DependenciesRepeatUpdateAndImport) {
  ASSERT_TRUE(fs::is_regular_file(invoke_tool::tool_path()));
  fakes::IsolatedHome home;
  ModrinthFake fake;
  auto made =
      invoke("create_profile", {{"name", "Pack"}, {"gameVersion", "1.20.1"}, {"loader", "fabric"}});
  // A fatal check, since the profile's id and directory are read from this answer next.
  ASSERT_TRUE(made.ok) << made.output << made.errors;
  const std::string id = made.value["id"];
  const fs::path mods = fs::path(made.value["directory"].get<std::string>()) / "mods";

  // R is the requested root. It needs A and B, and both of those need C, so C is reached by two
  // paths and must still be handled once.
  fake.publish("C", "pc", "c.jar", "c bytes");
  fake.publish("A", "pa", "a.jar", "a bytes", {ModrinthFake::requires_version("C")});
  fake.publish("B", "pb", "b.jar", "b bytes", {ModrinthFake::requires_version("C")});
  // R names B only by its project, pb, so the version has to be found through this list, whose
  // single entry is B.
  fake.add_project_versions("pb", Json::array({{{"id", "B"}, {"project_id", "pb"}}}));
  fake.publish("R", "pr", "r.jar", "r bytes",
               {ModrinthFake::requires_version("A"), ModrinthFake::requires_project("pb")});
  const Json request = {{"category", "mod"},
                        {"versionId", "R"},
                        {"gameVersion", "1.20.1"},
                        {"loader", "fabric"},
                        {"profileId", id}};

  auto first = invoke("download_modrinth_with_dependencies", request);
  ASSERT_TRUE(first.ok) << first.output;
  // Four targets, not five: C is listed once although A and B both require it.
  ASSERT_EQ(first.value.size(), 4u);
  std::vector<std::string> order;
  for (const auto& target : first.value) {
    order.push_back(target["versionId"]);
    EXPECT_FALSE(target["skipped"].get<bool>());
  }
  // Dependencies come before what needs them. From R the walk goes to A and on to C, giving C, A;
  // then B, whose C is already there; then R itself.
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", "R"}));
  EXPECT_EQ(first.value[0]["sha1"], fakes::sha1_hex("c bytes"));
  EXPECT_EQ(fake.file_requests(), (std::vector<std::string>{"/files/c.jar", "/files/a.jar",
                                                            "/files/b.jar", "/files/r.jar"}));
  EXPECT_EQ(fakes::read_file(mods / "r.jar"), "r bytes");
  // The comparison has to hold both ways: a request under /v2/ carries the tool's user agent, and
  // a file download must not carry it.
  for (const auto& r : fake.server.requests()) {
    const bool api = r.path.starts_with("/v2/");
    EXPECT_EQ(r.header("user-agent") == "Quarnel/2.0.0 (support@quarnel.app)", api) << r.path;
  }

  // The same request again, with the four files now in the mods folder, so each target should be
  // reported as skipped.
  auto second = invoke("download_modrinth_with_dependencies", request);
  ASSERT_TRUE(second.ok) << second.output;
  for (const auto& target : second.value) EXPECT_TRUE(target["skipped"].get<bool>());
  // The count covers both runs, so staying at 4 means the second one asked for no file.
  EXPECT_EQ(fake.file_requests().size(), 4u) << "nothing fetched a second time";

  ASSERT_TRUE(invoke("set_profile_item_enabled",
                     {{"id", id}, {"category", "mods"}, {"filename", "a.jar"}, {"enabled", false}})
                  .ok);
  // Kept in a variable because the refused download at the end of the test uses this address too.
  const std::string url = fake.host_file("a-2.jar", "a2");
  auto applied =
      invoke("apply_profile_content_updates", {{"profileId", id},
                                               {"category", "mods"},
                                               {"updates",
                                                {{{"filename", "a.jar"},
                                                  {"enabled", false},
                                                  {"latestUrl", url},
                                                  {"latestFilename", "a-2.jar"},
                                                  {"latestSha1", fakes::sha1_hex("a2")}}}}});
  ASSERT_TRUE(applied.ok) << applied.output;
  // The answer is the number of updates applied, here the single one in the list.
  EXPECT_EQ(applied.value, 1);
  // Comparing the whole folder shows three things at once: the new file is there, it is still
  // disabled like the one it replaces, and a.jar is left under neither name.
  EXPECT_EQ(names_in(mods), (std::set<std::string>{"a-2.jar.disabled", "b.jar", "c.jar", "r.jar"}));

  // The first file is an ordinary mod with both hashes. The second has a path that climbs out of
  // the profile folder, and the checks below expect the import to succeed without counting it.
  const Json index = {
      {"name", "Fixture"},
      {"dependencies", {{"minecraft", "1.20.4"}, {"fabric-loader", "0.15"}}},
      {"files",
       {{{"path", "mods/m.jar"},
         {"downloads", {fake.host_file("m.jar", "m")}},
         {"hashes", {{"sha1", fakes::sha1_hex("m")}, {"sha512", infra::sha512::hex_of("m")}}}},
        {{"path", "../../evil.jar"}, {"downloads", {fake.host_file("evil", "x")}}}}}};
  const fs::path pack = home.path() / "fixture.mrpack";
  // The second override has the same name as the profile's own config.json, so the import must not
  // let it replace that file.
  fakes::write_file(pack, install_test::make_zip({{"modrinth.index.json", index.dump()},
                                                  {"overrides/config/a.txt", "a"},
                                                  {"overrides/config.json", "{}"}}));
  auto imported =
      invoke("import_mrpack_as_new_profile", {{"mrpackPath", "file://" + pack.string()}});
  ASSERT_TRUE(imported.ok) << imported.output;
  EXPECT_EQ(imported.value["name"], "Fixture");
  EXPECT_EQ(imported.value["loader"], "fabric");
  EXPECT_EQ(imported.value["mods_count"], 1);
  const fs::path folder = imported.value["directory"].get<std::string>();
  EXPECT_EQ(fakes::read_file(folder / "config/a.txt"), "a");
  // Had the override's {} won, there would be no id to read here and the comparison would fail.
  EXPECT_EQ(Json::parse(fakes::read_file(folder / "config.json"))["id"], imported.value["id"]);
  // The full sequence is compared, so order and repeats matter. The total is 1 because only m.jar
  // counts, and the files phase reports 0 of 1 before the download and 1 of 1, with the file's
  // name, after it.
  EXPECT_EQ(
      progress_lines(imported.errors),
      (std::vector<Json>{
          {{"phase", "start"}, {"current", nullptr}, {"total", nullptr}, {"message", nullptr}},
          {{"phase", "overrides"}, {"current", nullptr}, {"total", nullptr}, {"message", nullptr}},
          {{"phase", "files"}, {"current", 0}, {"total", 1}, {"message", nullptr}},
          {{"phase", "files"}, {"current", 1}, {"total", 1}, {"message", "m.jar"}}}));

  // The address is one the fake serves, so the category is the only thing to refuse.
  auto refused = invoke("download_modrinth_file",
                        {{"category", "datapack"}, {"url", url}, {"filename", "x.zip"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(
      refused.output,
      "Неизвестный тип контента Modrinth: datapack. Ожидается mod, resourcepack или shader.\n");
}

}  // namespace
