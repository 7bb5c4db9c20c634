// Listing, verification and reinstall of the runtimes under the game root.
#include <gtest/gtest.h>

#include "fakes/peak_memory.hpp"
#include "java_runtime/install.hpp"
#include "java_runtime/installed.hpp"
#include "java_runtime/reinstall.hpp"
#include "java_runtime/runtime_folder.hpp"
#include "java_runtime/runtime_server.hpp"
#include "java_runtime/verify.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;
using fakes::Reply;
using Json = nlohmann::json;
using runtime_tests::ready_runtime_files;
using runtime_tests::RuntimeService;
using Majors = std::optional<std::vector<std::uint8_t>>;

// A complete install made by hand, as an install would leave it.
void make_complete(const fs::path& folder, int major) {
  for (const auto& f : ready_runtime_files(major)) fakes::write_file(folder / f.path, f.body);
  // The marker is what sets this apart from the tests that write the same files in a bare loop:
  // listing requires it, while local specs and verification accept a folder without it.
  fakes::write_file(folder / INSTALL_MARKER, "ok");
}

// Keeps the order of the list, so comparing its result checks the sorting as well as the contents.
std::vector<std::string> versions_of(const std::vector<models::java::JavaRuntimeInfo>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r.version);
  return out;
}

// GoogleTest builds a new fixture for each test, so folders, published manifests and the request
// count start afresh. The stderr capture must be closed in the destructor, because GoogleTest
// allows one stderr capture at a time and the next test opens its own. The service member is built
// before the constructor body and destroyed after the destructor body, so its own setup and
// teardown fall outside the capture.
class RuntimeMaintenance : public ::testing::Test {
 protected:
  RuntimeMaintenance() { testing::internal::CaptureStderr(); }
  ~RuntimeMaintenance() override { testing::internal::GetCapturedStderr(); }
  RuntimeService service;
};

TEST_F(RuntimeMaintenance, ListingShowsCompleteInstallsHighestFirst) {
  // No runtime has been created yet, and that gives an empty list rather than an error.
  auto none = list_installed_runtimes(service.game_root());
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  // Created in the order 8, 21, 17, so the expected 21, 17, 8 cannot come from creation order.
  make_complete(service.folder("jre-legacy-java8"), 8);
  make_complete(service.folder("java-runtime-delta-java21"), 21);
  make_complete(service.folder("java-runtime-gamma-java17"), 17);
  // All the files of a Java 21 runtime but no marker: absent from the listing below, yet present
  // among the local specs.
  for (const auto& f : ready_runtime_files(21))
    fakes::write_file(service.folder("foo-java21") / f.path, f.body);
  fs::create_directories(service.folder("not-a-runtime"));
  // The name ends like a runtime folder's, but this is a regular file, so neither list may report
  // a Java 9.
  fakes::write_file(service.runtimes() / "file-java9", "");

  auto listed = list_installed_runtimes(service.game_root());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(versions_of(*listed), (std::vector<std::string>{"Java 21", "Java 17", "Java 8"}));
  EXPECT_EQ(Json::parse(::json::to_document(*listed).dump())[0],
            (Json{{"path", (service.folder("java-runtime-delta-java21") / "bin/java").string()},
                  {"version", "Java 21"},
                  {"source", "Mojang runtime"}}));

  auto local = list_local_runtime_specs(service.game_root());
  ASSERT_TRUE(local) << local.error();
  // A spec is read from the folder name: "foo-java21" gives major 21 and component "foo". Majors
  // go from high to low, and the two entries for 21 are ordered by component name.
  EXPECT_EQ(
      *local,
      (std::vector<RuntimeSpec>{
          {21, "foo"}, {21, "java-runtime-delta"}, {17, "java-runtime-gamma"}, {8, "jre-legacy"}}));
}

TEST_F(RuntimeMaintenance, VerifyWithNothingToCheckMakesNoRequest) {
  auto nothing = verify_installed_java_runtimes(service.game_root(), std::nullopt);
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_EQ(
      ::json::write_compact(*nothing),
      R"({"is_ok":true,"checked_files":0,"missing_files":0,"corrupted_files":0,"runtimes_checked":0})");

  make_complete(service.folder("jre-legacy-java8"), 8);
  // An empty selection means no runtimes, unlike nullopt, which means all local ones. A complete
  // Java 8 is on disk here, so the zero count comes from the selection and not from an empty root.
  auto none_chosen =
      verify_installed_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{}});
  ASSERT_TRUE(none_chosen) << none_chosen.error();
  EXPECT_TRUE(none_chosen->is_ok);
  EXPECT_EQ(none_chosen->runtimes_checked, 0u);
  EXPECT_EQ(service.requests(), 0u);
}

TEST_F(RuntimeMaintenance, VerifyCountsMissingAndCorruptedFiles) {
  // No marker: verified like any other folder.
  const fs::path folder = service.folder("jre-legacy-java8");
  for (const auto& f : ready_runtime_files(8)) fakes::write_file(folder / f.path, f.body);
  fakes::write_file(folder / "lib/extra.so", "extra");
  // The manifest drives the counts. On disk lib/extra.so has 5 bytes against the 14 published, so
  // it is corrupted. The link and the path that climbs out of the runtime folder are left out of
  // the counts.
  service.publish("jre-legacy",
                  {{"bin/java", "#!/bin/sh\n"},
                   {"lib/jvm.cfg", "-server KNOWN\n"},
                   {"lib/extra.so", "different size"},
                   {"lib/missing.so", "m"}},
                  {{"legal", {{"type", "directory"}}},
                   {"bin/link", {{"type", "link"}, {"target", "java"}}},
                   {"../outside", {{"type", "directory"}}}});

  auto r = verify_installed_java_runtimes(service.game_root(), std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->is_ok);
  // Four files plus the directory "legal"; counting the link or "../outside" too would give more
  // than 5.
  EXPECT_EQ(r->checked_files, 5u);
  EXPECT_EQ(r->missing_files, 2u);  // lib/missing.so and the folder "legal"
  EXPECT_EQ(r->corrupted_files, 1u);
  EXPECT_EQ(r->runtimes_checked, 1u);
  EXPECT_FALSE(fs::exists(folder / "legal"));  // verification writes nothing

  // With no entries to check the counts stay zero although the folder holds files: what is on disk
  // but not listed is not counted.
  const FileCounts counts = verify_runtime_files(folder, {});
  EXPECT_EQ(counts, FileCounts{});
}

TEST_F(RuntimeMaintenance, VerifyAddsOneForAHomeThatIsNotReady) {
  const fs::path folder = service.folder("java-runtime-delta-java21");
  // Both files on disk match this manifest exactly, so the single corrupted entry expected below
  // comes from the readiness check of the home, not from comparing files. It makes is_ok false
  // while checked_files stays at 2.
  service.publish("java-runtime-delta", {{"bin/java", "j"}, {"lib/jvm.cfg", "cfg"}});
  fakes::write_file(folder / "bin/java", "j");
  fakes::write_file(folder / "lib/jvm.cfg", "cfg");
  fakes::write_file(service.folder("jre-legacy-java8") / "x", "");  // filtered out below

  auto r =
      verify_installed_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{21}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(
      ::json::write_compact(*r),
      R"({"is_ok":false,"checked_files":2,"missing_files":0,"corrupted_files":1,"runtimes_checked":1})");
}

TEST_F(RuntimeMaintenance, VerifyStopsAtAManifestFailure) {
  // An empty folder with a runtime's name is enough to be picked for verification.
  fs::create_directories(service.folder("jre-legacy-java8"));
  service.serve_index();  // an index without any platform
  auto r = verify_installed_java_runtimes(service.game_root(), std::nullopt);
  // A runtime whose manifest cannot be found fails the whole call; no partial counts are returned.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Java не найдена для linux/jre-legacy");
}

TEST_F(RuntimeMaintenance, ReinstallChoosesItsSpecs) {
  // A selection with no known major is an error, and so is an empty one, where verification would
  // report success. Both are refused before the server is asked for anything.
  auto unknown =
      reinstall_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{16}}, {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Неизвестные версии Java");
  auto empty =
      reinstall_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{}}, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Не выбрана ни одна версия Java");
  EXPECT_EQ(service.requests(), 0u);

  service.publish("java-runtime-delta", ready_runtime_files(21));
  // An unknown major beside a known one is dropped without an error: {21, 16} installs 21 alone.
  auto only_21 =
      reinstall_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{21, 16}}, {});
  ASSERT_TRUE(only_21) << only_21.error();
  EXPECT_EQ(versions_of(*only_21), std::vector<std::string>{"Java 21"});
}

TEST_F(RuntimeMaintenance, ReinstallWithoutRuntimesInstallsTheDefaultSet) {
  for (const KnownRuntime& k : KNOWN_RUNTIMES)
    service.publish(std::string(k.component), ready_runtime_files(k.major));
  // With no selection and no local folders, the known runtimes are installed instead.
  auto all = reinstall_java_runtimes(service.game_root(), std::nullopt, {});
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(versions_of(*all),
            (std::vector<std::string>{"Java 25", "Java 21", "Java 17", "Java 8"}));
  std::vector<std::string> manifests;
  // Index and file downloads reach the same server, so the manifest requests are picked out to
  // show the order of installation. It runs 8, 17, 21, 25, the reverse of the returned list.
  for (const auto& r : service.server.requests())
    if (r.path.starts_with("/manifests/")) manifests.push_back(r.path);
  EXPECT_EQ(manifests,
            (std::vector<std::string>{
                "/manifests/jre-legacy.json", "/manifests/java-runtime-gamma.json",
                "/manifests/java-runtime-delta.json", "/manifests/java-runtime-epsilon.json"}));
}

TEST_F(RuntimeMaintenance, ReinstallOfLocalRuntimesStopsAtTheFirstFailure) {
  make_complete(service.folder("java-runtime-delta-java21"), 21);
  // The folder name decides the major, here 30, though the files inside are those of 21. Nothing
  // is published for "mystery", so its reinstall must fail.
  make_complete(service.folder("mystery-java30"), 21);
  make_complete(service.folder("jre-legacy-java8"), 8);
  // This file is not in the published runtime, so whether it survives tells if the folder was
  // replaced.
  fakes::write_file(service.folder("java-runtime-delta-java21") / "old-only", "x");
  service.publish("java-runtime-delta", ready_runtime_files(21));
  service.publish("jre-legacy", ready_runtime_files(8));

  auto r = reinstall_java_runtimes(service.game_root(), std::nullopt, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Java не найдена для linux/mystery");
  // 30 comes first and fails: the later ones are not touched, and the failing one is kept.
  EXPECT_TRUE(fs::exists(service.folder("mystery-java30") / INSTALL_MARKER));
  EXPECT_TRUE(fs::exists(service.folder("java-runtime-delta-java21") / "old-only"));
  EXPECT_EQ(service.server.count("GET", "/manifests/java-runtime-delta.json"), 0u);

  // With the failing folder gone, the same call reaches the other two. The stray file then
  // disappears, because a reinstall replaces the folder rather than writing over it.
  fs::remove_all(service.folder("mystery-java30"));
  auto ok = reinstall_java_runtimes(service.game_root(), std::nullopt, {});
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(versions_of(*ok), (std::vector<std::string>{"Java 21", "Java 8"}));
  EXPECT_FALSE(fs::exists(service.folder("java-runtime-delta-java21") / "old-only"));
}

// The runtime index is held whole, so it has the bound of a document: a body of gigabytes, sent
// with no length, is broken off as it arrives instead of gathered, and nothing is installed.
TEST_F(RuntimeMaintenance, AnIndexPastItsBoundIsRefusedAsItArrives) {
  // With the length unknown, the client cannot refuse the 2 GiB body from a header and has to
  // count the bytes as they come.
  service.server.on_get(RuntimeService::INDEX,
                        {Reply::generated(2 * fakes::GiB, Reply::Length::unknown, "{")});
  // Must exist before the call, so that the growth it reports covers the download.
  const fakes::PeakMemory peak;
  auto r = reinstall_java_runtimes(service.game_root(), Majors{std::vector<std::uint8_t>{17}}, {});
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ответ " + service.server.url(RuntimeService::INDEX) + " больше 64 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
  // The index is needed before any install can start, so not even the parent folder of the
  // runtimes has been created.
  EXPECT_FALSE(fs::exists(service.runtimes()));
}

}  // namespace
