// Which exported files the pack index lists by URL, against the loopback Modrinth.
#include "services/export/modrinth_resolve.hpp"

#include <gtest/gtest.h>

#include "fakes/modrinth_fake.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/digest.hpp"

namespace {

namespace fs = std::filesystem;
namespace ex = services::build_export;
using Json = nlohmann::json;

// Builds a version with a single file in the shape Modrinth answers. The hashes go in as given, so
// a caller can leave SHA-512 out.
Json resolve_version_with(const std::string& url, const Json& hashes, bool primary = true) {
  return {
      {"id", "v"},
      {"project_id", "p"},
      {"files",
       {{{"id", "f"}, {"url", url}, {"filename", "x"}, {"primary", primary}, {"hashes", hashes}}}}};
}

// Each test fills `files`, sets the fake's answer where one is needed, and passes the list to the
// resolver.
class ExportResolve : public testing::Test {
 protected:
  // Writes the file and lists it under the same relative path, so disk and list agree; a test that
  // wants them to differ pushes to `files` itself.
  ex::CollectedFile add(const std::string& rel, const std::string& bytes) {
    fakes::write_file(dir.path() / rel, bytes);
    files.push_back({dir.path() / rel, rel, bytes.size()});
    return files.back();
  }
  // The SHA-1 is part of the URL, so a download address tells which content it was answered for.
  Json known(const std::string& bytes, bool with_sha512 = true) {
    Json hashes = {{"sha1", fakes::sha1_hex(bytes)}};
    if (with_sha512) hashes["sha512"] = infra::sha512::hex_of(bytes);
    return resolve_version_with("https://cdn.example/" + fakes::sha1_hex(bytes) + ".jar", hashes);
  }
  std::vector<std::string> paths(const ex::ModrinthResolution& r) {
    std::vector<std::string> out;
    for (const auto& f : r.files) out.push_back(f.path);
    return out;
  }

  fakes::TempDir dir;
  fakes::ModrinthFake fake;
  fakes::RecordingAppHandle app;
  std::vector<ex::CollectedFile> files;
};

TEST(ExportResolveRules, CandidatesPackPathsAndFileChoice) {
  // Folder and extension are compared without case, subfolders count, and a `.disabled` ending is
  // looked past to the extension before it. A dot file is refused, and so is `mods.jar`, which
  // lies in no folder.
  for (const auto& [rel, candidate] :
       std::vector<std::pair<std::string, bool>>{{"mods/a.jar", true},
                                                 {"MODS/Foo.JAR", true},
                                                 {"shaderpacks/pack.jar", true},
                                                 {"resourcepacks/r.zip", true},
                                                 {"mods/sub/x.jar", true},
                                                 {"mods/x.zip.disabled", true},
                                                 {"config/foo.jar", false},
                                                 {"mods/.hidden.jar", false},
                                                 {"mods/readme.txt", false},
                                                 {"mods/a.ja", false},
                                                 {"mods.jar", false}}) {
    EXPECT_EQ(ex::is_resolvable_pack_file(rel), candidate) << rel;
  }
  // A disabled file keeps its name, so that the pack installs it switched off.
  EXPECT_EQ(ex::pack_path_for_rel("mods/Foo.jar.DISABLED"), "mods/Foo.jar.DISABLED");
  EXPECT_EQ(ex::pack_path_for_rel("mods\\a.jar"), "mods/a.jar");

  // Only the second file's URL holds this digest and both files have empty hashes, so a match can
  // come from nowhere but the URL.
  const std::string digest(40, 'a');
  auto version = ::json::read<services::modrinth::types::ModrinthVersion>(Json{
      {"id", "v"},
      {"project_id", "p"},
      {"files",
       {{{"id", "1"}, {"url", "https://x/other"}, {"filename", "o"}, {"hashes", Json::object()}},
        {{"id", "2"},
         {"url", "https://x/" + digest},
         {"filename", "p"},
         {"primary", true},
         {"hashes", Json::object()}}}}}.dump());
  ASSERT_TRUE(version) << version.error();
  // The digest asked for is trimmed and lower-cased first: a blank and forty `A` still find the
  // URL with forty `a`.
  EXPECT_EQ(ex::file_for_sha1(*version, " " + std::string(40, 'A'))->id, "2");
  // The second file is primary, yet it is not returned for a digest it does not carry.
  EXPECT_FALSE(ex::file_for_sha1(*version, std::string(40, 'b')));
  version->files[1].hashes.sha1 = std::string(40, 'b');
  // Now both files carry the digest, this one with a blank and in upper case. It still wins by
  // coming first, over the primary file with the exact text.
  version->files[0].hashes.sha1 = " " + std::string(40, 'B');
  EXPECT_EQ(ex::file_for_sha1(*version, std::string(40, 'b'))->id, "1");
}

// The jar lies under config, so nothing is left to look up, and the resolver returns before
// reporting progress or contacting the server.
TEST_F(ExportResolve, NoCandidatesSendNothing) {
  add("config/a.jar", "a");
  const auto r = ex::resolve_modrinth_entries(files, &app);
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(r.covered.empty());
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(fake.server.requests().empty());
}

TEST_F(ExportResolve, KnownFilesAreListedUnderTheirOwnNamesAndUnknownOnesStay) {
  add("mods/a.jar", "A");
  add("mods/a.jar.disabled", "A");  // same content: both listed, one on and one off
  add("mods/b.jar", "B");
  add("mods/b.jar.disabled", "B2");
  add("mods/c.jar.disabled", "C");  // known: listed switched off
  add("mods/d.jar", "D");           // unknown
  add("mods/e.jar", "E");           // unknown, and its disabled twin is known
  add("mods/e.jar.disabled", "E2");
  add("resourcepacks/r.zip", "R");  // no SHA-512 from Modrinth: computed here
  add("shaderpacks/s.zip", "S");    // not an http address
  std::map<std::string, Json> versions;
  for (const char* bytes : {"A", "B", "B2", "C", "E2"})
    versions[fakes::sha1_hex(bytes)] = known(bytes);
  versions[fakes::sha1_hex("R")] = known("R", false);
  versions[" " + fakes::sha1_hex("S")] =
      resolve_version_with("ftp://x/s.zip", {{"sha1", fakes::sha1_hex("S")}});
  // Upper-case keys still match.
  Json upper = versions[fakes::sha1_hex("C")];
  // With the lower-case key gone, C can be found only through the upper-case one added to the
  // answer.
  versions.erase(fakes::sha1_hex("C"));
  std::string key = fakes::sha1_hex("C");
  // The cast is needed because toupper is undefined for a negative char value.
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The handler holds the locals by reference and runs during the resolve call below, so they must
  // stay alive until that returns. It ignores what was asked and answers with all versions.
  fake.server.on("POST", "/v2/version_files", [&](const fakes::RecordedRequest&) {
    Json answer = Json::object();
    for (const auto& [k, v] : versions) answer[k] = v;
    answer[key] = upper;
    return fakes::Reply::ok(answer.dump());
  });

  const auto r = ex::resolve_modrinth_entries(files, &app);
  const std::vector<std::string> listed{
      "mods/a.jar",          "mods/a.jar.disabled", "mods/b.jar",         "mods/b.jar.disabled",
      "mods/c.jar.disabled", "mods/e.jar.disabled", "resourcepacks/r.zip"};
  EXPECT_EQ(paths(r), listed);
  // Covered holds exactly the listed paths; d.jar, e.jar and s.zip are in neither result.
  EXPECT_EQ(r.covered, std::set<std::string>(listed.begin(), listed.end()));
  EXPECT_EQ(r.files[0].sha512, infra::sha512::hex_of("A"));
  // Index 6 is r.zip, whose version has no SHA-512, so the value can only come from the file's
  // bytes.
  EXPECT_EQ(r.files[6].sha512, infra::sha512::hex_of("R"));
  EXPECT_EQ(r.files[4].sha1, fakes::sha1_hex("C"));
  EXPECT_EQ(r.files[4].downloads,
            std::vector<std::string>{"https://cdn.example/" + fakes::sha1_hex("C") + ".jar"});
  // The answer gives no size, so this is the length of the local file, the single byte "C".
  EXPECT_EQ(r.files[4].file_size, 1u);

  const auto requests = fake.version_files_requests();
  ASSERT_EQ(requests.size(), 1u);
  // Ten files were added, two with the content "A", which leaves nine different hashes.
  EXPECT_EQ(requests[0].size(), 9u) << "A is asked once";
  const auto request = fake.api_requests().front();
  EXPECT_EQ(request.header("user-agent"), "Quarnel/2.0.0 (support@quarnel.app)");
  // An ordered parse keeps the keys as they were sent; a plain nlohmann::json would sort them and
  // hide the order.
  EXPECT_EQ(nlohmann::ordered_json::parse(request.body).begin().key(), "hashes");
  std::vector<std::string> statuses;
  for (const auto& e : app.events_named("export-progress")) statuses.push_back(e.payload);
  // Payloads are compared as text, so their key order counts as well as the order of the two
  // steps.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{
                R"({"bytes_written":0,"current_file":"Хеширование модов…","total_bytes":0})",
                R"({"bytes_written":0,"current_file":"Поиск на Modrinth…","total_bytes":0})"}));
}

TEST_F(ExportResolve, BatchesOf96AndAFailedBatchOnlyLosesItsOwnFiles) {
  std::map<std::string, Json> versions;
  for (int i = 0; i < 200; ++i) {
    // Each file gets its own content, as equal ones would be asked once and the batches would come
    // out smaller.
    const std::string bytes = "mod " + std::to_string(i);
    add("mods/m" + std::to_string(1000 + i) + ".jar", bytes);
    versions[fakes::sha1_hex(bytes)] = known(bytes);
  }
  int calls = 0;
  fake.server.on("POST", "/v2/version_files", [&](const fakes::RecordedRequest& req) {
    // Only the second request fails, which is one of the full batches.
    if (++calls == 2) return fakes::Reply::status_only(503);
    Json answer = Json::object();
    const Json body = Json::parse(req.body);
    // Answers just the hashes asked for, so a file from the failed batch cannot be resolved
    // through another batch's answer.
    for (const auto& h : body["hashes"])
      answer[h.get<std::string>()] = versions[h.get<std::string>()];
    return fakes::Reply::ok(answer.dump());
  });
  testing::internal::CaptureStderr();
  const auto r = ex::resolve_modrinth_entries(files, nullptr);
  const std::string errors = testing::internal::GetCapturedStderr();
  std::vector<std::size_t> sizes;
  for (const auto& hashes : fake.version_files_requests()) sizes.push_back(hashes.size());
  // The failed request is counted too. 200 hashes give 96, 96 and 8, and a retry would show up as
  // a fourth entry.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{96, 96, 8}));
  // The first and third batches survive: 96 + 8 = 104.
  EXPECT_EQ(r.files.size(), 104u) << errors;
  EXPECT_NE(errors.find("[export] Modrinth version_files batch failed: Modrinth version_files: "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("503"), std::string::npos) << errors;
  EXPECT_TRUE(app.events().empty());
}

TEST_F(ExportResolve, UnreadableFilesAndUnreachableModrinthLeaveOverrides) {
  add("mods/a.jar", "A");
  // Listed but never written to disk, so hashing it fails while a.jar is still hashed and asked
  // for.
  files.push_back({dir.path() / "mods/gone.jar", "mods/gone.jar", 1});
  fake.server.on("POST", "/v2/version_files", {fakes::Reply::dropped()});
  testing::internal::CaptureStderr();
  const auto r = ex::resolve_modrinth_entries(files, &app);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(r.covered.empty());
  EXPECT_NE(errors.find("[export] skip hash mods/gone.jar: SHA1 read "), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("[export] Modrinth version_files batch failed: Modrinth version_files: "),
            std::string::npos)
      << errors;
  // Both steps are announced even though one file could not be read and the lookup failed.
  EXPECT_EQ(app.events_named("export-progress").size(), 2u);
}

}  // namespace
