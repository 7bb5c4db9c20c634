/*
 * Drives the updater through its whole course against local servers: check() reads a release
 * manifest, download() fetches and verifies the package, install() replaces the program folder.
 * The rid of an offer ties the steps together, so a test checks first and passes that rid on. The
 * fixture holds the installed 3.2.12, the signing key, the endpoints and the package folder, and
 * publish() puts a signed release on the servers. The later tests cover broken, slow and oversized
 * downloads, what is kept on disk between them, and where the key and the endpoints come from.
 */
#include "shell/updater/updater.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <thread>

#include "env/overlay.hpp"
#include "fakes/loopback_tcp.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/tiny_device.hpp"
#include "fakes/update_release_fake.hpp"
#include "shell/config.hpp"
#include "shell/updater/package.hpp"

namespace {

namespace fs = std::filesystem;
using fakes::PackageEntry;
using fakes::Reply;
using nlohmann::json;

// Bytes that gzip cannot shrink, for a package of about that size.
std::string noise(std::size_t size) {
  // The fixed seed gives the same bytes on every run. Poorly compressible contents keep the
  // package about as large as asked for, so a cut at a given offset really falls inside it.
  std::mt19937 random(7);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The smallest package that installs: a VERSION file and the program. Passing a version here that
// differs from the published one makes a mislabelled release.
std::string package_of(const std::string& version, const std::string& exe) {
  return fakes::tar_gz({{.name = "VERSION", .contents = version + "\n"},
                        {.name = "bin/quarnel", .contents = exe, .mode = 0755}});
}

// The settings made by updater() refer back to this fixture's members, so an Updater must not
// outlive the test. The signing key is made afresh for the test, and its public half is handed to
// the updater as the trusted one.
class UpdaterService : public ::testing::Test {
 protected:
  fakes::TempDir dir;
  fakes::MinisignKey key{dir / "key"};
  fakes::ReleaseEndpointsFake endpoints;
  fs::path folder = dir / "app";

  fs::path packages = dir / "packages";

  void SetUp() override {
    fs::create_directory(folder);
    fakes::write_file(dir / "installed.tar.gz", package_of("3.2.12", "old"));
    ASSERT_TRUE(shell::updater::unpack_package(dir / "installed.tar.gz", folder));
  }

  // Builds an updater that believes it is 3.2.12. The install location is worked out here, once,
  // so a test that spoils the program folder has to do so before calling this. The endpoints and
  // the package folder are functions and are asked for when needed. The retry sleep does nothing,
  // so repeated attempts cost no waiting time.
  shell::updater::Updater updater(
      const std::string& public_key,
      std::chrono::milliseconds manifest_timeout = std::chrono::seconds(30),
      infra::http::Client client = infra::http::Client::plain()) {
    return shell::updater::Updater(
        shell::updater::UpdaterSettings{
            .endpoints =
                [this] {
                  // The order counts: the repository's address is tried first and the API's only
                  // when that one gives no usable manifest.
                  return std::vector{endpoints.updater_url(),
                                     endpoints.api_base() + "/releases/latest.json"};
                },
            .current_version = "3.2.12",
            .public_key = public_key,
            .location = shell::updater::install_location(folder / "bin/quarnel"),
            .download_page = "https://example.invalid/releases/latest",
            .manifest_timeout = manifest_timeout,
            .package_folder = [this] { return packages; },
            .retry_sleep = [](std::chrono::milliseconds) {},
        },
        std::move(client));
  }

  // Publishes `package` signed by `signer` as release `version`.
  void publish(const std::string& version, const std::string& package,
               const fakes::MinisignKey& signer) {
    // The package is written to disk because the signer works on a file. The same bytes are then
    // served, and the manifest ties version, address and signature together. The version in the
    // manifest is taken as given and not compared with the one inside the package.
    const fs::path file = dir / ("quarnel-" + version + ".tar.gz");
    fakes::write_file(file, package);
    const std::string url = endpoints.serve_package(file.filename().string(), package);
    endpoints.serve_manifest(fakes::release_manifest(version, url, signer.sign_base64(file)));
  }
};

TEST_F(UpdaterService, OffersOnlyANewerReleaseAndFallsBackToTheApiEndpoint) {
  auto u = updater(key.public_key_base64());
  publish("3.2.13", package_of("3.2.13", "new"), key);
  endpoints.repository.on_get(fakes::ReleaseEndpointsFake::REPOSITORY_PATH,
                              {Reply::status_only(503)});
  auto offer = u.check();
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(*offer);
  EXPECT_EQ((*offer)->release.version, "3.2.13");
  // Shows that the offer came from the second endpoint, which was asked exactly once.
  EXPECT_EQ(endpoints.api.count("GET", fakes::ReleaseEndpointsFake::API_PATH), 1u);
  const json described = u.describe(**offer);
  EXPECT_EQ(described["currentVersion"], "3.2.12");
  EXPECT_EQ(described["body"], "Release notes");
  EXPECT_EQ(described["installable"], true);
  EXPECT_FALSE(described.contains("downloadPage"));

  // The running version and older ones are not offered.
  for (const char* version : {"3.2.12", "3.2.11"}) {
    publish(version, package_of(version, "x"), key);
    // Nothing newer is a success with an empty offer, not an error, so both levels are checked
    // separately. The versions tried are the running one and one below it.
    auto none = u.check();
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none) << version;
  }
}

TEST_F(UpdaterService, AReleaseEndpointThatDoesNotAnswerIsPassedOver) {
  // Far longer than the second endpoint takes to answer on a loaded machine, far shorter than the
  // stalled one's delay.
  auto u = updater(key.public_key_base64(), std::chrono::seconds(3));
  publish("3.2.13", package_of("3.2.13", "new"), key);
  // What the stalled endpoint would say, were it waited for.
  Reply stalled = Reply::ok(fakes::release_manifest("3.2.20", endpoints.repository.url("/x"), "x"));
  stalled.delay = std::chrono::seconds(20);
  endpoints.repository.on_get(fakes::ReleaseEndpointsFake::REPOSITORY_PATH, {stalled});
  auto offer = u.check();
  ASSERT_TRUE(offer) << offer.error();
  ASSERT_TRUE(*offer);
  EXPECT_EQ((*offer)->release.version, "3.2.13");
}

TEST_F(UpdaterService, EveryEndpointFailingIsAnErrorNamingTheLast) {
  auto u = updater(key.public_key_base64());
  // The first endpoint answers properly but with an object that holds no release, the second with
  // a 404. Both count as failures, and the message is that of the second.
  endpoints.repository.on_get(fakes::ReleaseEndpointsFake::REPOSITORY_PATH, {Reply::ok("{}")});
  endpoints.api.on_get(fakes::ReleaseEndpointsFake::API_PATH, {Reply::status_only(404)});
  auto failed = u.check();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "checking for updates: HTTP 404 for " + endpoints.api_base() + "/releases/latest.json");
}

TEST_F(UpdaterService, DownloadsWithProgressVerifiesAndInstalls) {
  auto u = updater(key.public_key_base64());
  // The repeated letter shrinks to a small fraction of its 600 KiB, and the sizes in the events
  // are those of the compressed package, not of the program in it.
  const std::string package = package_of("3.2.13", std::string(600 * 1024, 'n'));
  publish("3.2.13", package, key);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  std::vector<json> events;
  auto downloaded = u.download((*offer)->rid, [&](const json& e) { events.push_back(e); });
  ASSERT_TRUE(downloaded) << downloaded.error();
  // At least a "Started", one "Progress" and a "Finished". How many progress events there are
  // depends on how the bytes arrive, so the test adds up their lengths instead of counting them.
  ASSERT_GE(events.size(), 3u);
  const json started = {{"event", "Started"}, {"data", {{"contentLength", package.size()}}}};
  EXPECT_EQ(events.front(), started);
  EXPECT_EQ(events.back()["event"], "Finished");
  std::size_t received = 0;
  for (const auto& e : events)
    if (e["event"] == "Progress") received += e["data"]["chunkLength"].get<std::size_t>();
  EXPECT_EQ(received, package.size());
  EXPECT_EQ(fakes::read_file(folder / "bin/quarnel"), "old");  // nothing installed yet
  ASSERT_EQ(fakes::entry_names(packages).size(), 1u) << "the package waits on disk";

  // Installs the file that the download left waiting, without fetching it again.
  ASSERT_TRUE(u.install((*offer)->rid));
  EXPECT_EQ(fakes::read_file(folder / "VERSION"), "3.2.13\n");
  EXPECT_TRUE(fs::is_empty(packages)) << "an installed package is not kept";
  // An offer is installed once.
  EXPECT_FALSE(u.install((*offer)->rid));
}

TEST_F(UpdaterService, APackageSignedByAnotherKeyNeverInstalls) {
  fakes::MinisignKey stranger(dir / "stranger");
  auto u = updater(key.public_key_base64());
  publish("3.2.13", package_of("3.2.13", "evil"), stranger);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  // The check does not verify the package, so a wrongly signed release is still offered, with
  // nothing held against it until the download.
  EXPECT_EQ(u.describe(**offer)["refused"], nullptr);
  auto downloaded = u.download((*offer)->rid, [](const json&) {});
  ASSERT_FALSE(downloaded);
  EXPECT_TRUE(downloaded.error().starts_with(
      "the package did not verify: verifying the package signature: the signature was made with "
      "key"))
      << downloaded.error();
  // The package itself is deleted. What stays is the updater's note of the refusal, which later
  // checks read.
  EXPECT_EQ(fakes::entry_names(packages), std::vector<std::string>{"refused-package.json"})
      << "a refused package is not kept";
  auto installed = u.install((*offer)->rid);
  ASSERT_FALSE(installed);
  // A failed download leaves the offer as if it had never been downloaded, so the install stops
  // before it touches the program folder.
  EXPECT_EQ(installed.error(), "installing the update: it is not downloaded");
  EXPECT_EQ(fakes::read_file(folder / "bin/quarnel"), "old");

  // The next check of the same package says it was refused, so an automatic install passes it
  // over; a package signed as it should be is no longer refused once it verifies.
  auto again = u.check();
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(u.describe(**again)["refused"], downloaded.error());
  publish("3.2.13", package_of("3.2.13", "good"), key);
  auto signed_offer = u.check();
  ASSERT_TRUE(signed_offer && *signed_offer);
  // The version is again 3.2.13 and nothing was downloaded since the refusal, yet this offer is
  // not marked. The memory follows the particular package and not the version number alone.
  EXPECT_EQ(u.describe(**signed_offer)["refused"], nullptr);

  // A signed package of another version is refused at its install and remembered as well.
  publish("3.2.14", package_of("3.2.13", "old signed"), key);
  auto mislabelled = u.check();
  ASSERT_TRUE(mislabelled && *mislabelled);
  ASSERT_TRUE(u.download((*mislabelled)->rid, [](const json&) {}));
  auto wrong = u.install((*mislabelled)->rid);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(),
            "the package did not verify: the package is version 3.2.13, not the offered 3.2.14");
  auto wrong_again = u.check();
  ASSERT_TRUE(wrong_again && *wrong_again);
  EXPECT_EQ(u.describe(**wrong_again)["refused"], wrong.error());
  EXPECT_EQ(fakes::read_file(folder / "bin/quarnel"), "old");
}

// The page's count of a download: the bytes since its last "Started", against that length.
std::pair<std::uint64_t, std::uint64_t> counted(const std::vector<json>& events) {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  for (const auto& e : events) {
    if (e["event"] == "Started") {
      received = 0;
      total = e["data"]["contentLength"].is_null()
                  ? 0
                  : e["data"]["contentLength"].get<std::uint64_t>();
    }
    if (e["event"] == "Progress") received += e["data"]["chunkLength"].get<std::uint64_t>();
  }
  return {received, total};
}

// A download cut short (closed, reset) is tried again from the bytes that arrived where the
// server answers ranges, and whole where it ignores them; either way the whole verifies.
TEST_F(UpdaterService, ABrokenDownloadGoesOnFromWhatArrivedWhereTheServerAllowsRanges) {
  // Noise keeps the package near 900 KiB, so the cut at 300 KiB leaves a real remainder to fetch.
  const std::string program = noise(900 * 1024);
  const std::string package = package_of("3.2.13", program);
  const fs::path file = dir / "quarnel-3.2.13.tar.gz";
  fakes::write_file(file, package);
  const std::string signature = key.sign_base64(file);
  constexpr std::size_t CUT = 300 * 1024;
  struct Case {
    const char* name;
    bool ranges;
    bool reset;
  };
  for (const Case c : {Case{"ranges, closed", true, false}, Case{"ranges, reset", true, true},
                       Case{"no ranges, closed", false, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    // Stands in for the package server and notes the Range header of each request, which is empty
    // when none was sent. Only the first request is cut short; what the second gets depends on the
    // case.
    endpoints.repository.on("GET", "/download/p.tar.gz", [&](const fakes::RecordedRequest& r) {
      asked.push_back(r.header("Range"));
      if (asked.size() == 1)
        return c.reset ? Reply::reset(package, CUT) : Reply::short_body(package, CUT);
      // The loopback server answers a range itself (206, Content-Range) of a reply of known
      // length; one sent chunked it cannot, so that reply is the whole package again.
      Reply whole = Reply::ok(package);
      whole.chunked = true;
      if (!c.ranges) return whole;
      Reply rest = Reply::ok(package);
      rest.status = 206;
      return rest;
    });
    endpoints.serve_manifest(fakes::release_manifest(
        "3.2.13", endpoints.repository.url("/download/p.tar.gz"), signature));
    auto u = updater(key.public_key_base64());
    auto offer = u.check();
    ASSERT_TRUE(offer && *offer);
    std::vector<json> events;
    auto downloaded = u.download((*offer)->rid, [&](const json& e) { events.push_back(e); });
    ASSERT_TRUE(downloaded) << downloaded.error();
    // Exactly two requests: the first without a range, the second from the first missing byte,
    // here "bytes=307200-". The second asks for a range in all the cases, since the client cannot
    // know beforehand that the server will ignore it.
    EXPECT_EQ(asked, (std::vector<std::string>{"", "bytes=" + std::to_string(CUT) + "-"}));
    // The count goes on from the bytes kept, or starts again with the whole body.
    const std::uint64_t length = c.ranges ? package.size() : 0;  // the chunked one tells none
    // The received count must equal the package once, however the download went on. Counting the
    // 300 KiB twice after a full restart would make it too large.
    EXPECT_EQ(counted(events), std::make_pair(std::uint64_t{package.size()}, length));
    ASSERT_TRUE(u.install((*offer)->rid));
    EXPECT_EQ(fakes::read_file(folder / "bin/quarnel"), program);
    // Puts 3.2.12 back, so that the next case again installs over the old program.
    fakes::write_file(dir / "installed.tar.gz", package_of("3.2.12", "old"));
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_TRUE(shell::updater::unpack_package(dir / "installed.tar.gz", folder));
  }
}

// A download that stopped for good (the line gone for longer than its attempts wait) leaves what
// arrived for the next download of the same package, which goes on from there; another package
// starts anew.
TEST_F(UpdaterService, TheNextDownloadOfAStoppedPackageGoesOnFromWhatArrived) {
  const std::string program = noise(600 * 1024);
  const std::string package = package_of("3.2.13", program);
  const fs::path file = dir / "quarnel-3.2.13.tar.gz";
  fakes::write_file(file, package);
  const std::string url = endpoints.repository.url("/download/p.tar.gz");
  endpoints.serve_manifest(fakes::release_manifest("3.2.13", url, key.sign_base64(file)));
  constexpr std::size_t CUT = 200 * 1024;
  std::vector<std::string> asked;
  // While this is false, requests after the first get no answer at all, as if the line had gone.
  bool line_back = false;
  endpoints.repository.on("GET", "/download/p.tar.gz", [&](const fakes::RecordedRequest& r) {
    asked.push_back(r.header("Range"));
    // Asks the server's own count and not the size of asked, because asked is emptied halfway
    // through the test and the next request would then look like the first again.
    if (endpoints.repository.count("GET", "/download/p.tar.gz") == 1)
      return Reply::short_body(package, CUT);
    if (!line_back) return Reply::dropped();
    Reply rest = Reply::ok(package);
    rest.status = 206;  // the loopback server answers the range asked for
    return rest;
  });
  auto u = updater(key.public_key_base64());
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  // The first attempt brings 200 KiB and the following ones nothing, so the download gives up with
  // an error.
  auto stopped = u.download((*offer)->rid, [](const json&) {});
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().starts_with("the download stopped: ")) << stopped.error();
  ASSERT_EQ(fakes::entry_names(packages).size(), 1u) << "what arrived is kept";

  line_back = true;
  // Emptied so that the comparison below sees only the requests of the second download.
  asked.clear();
  auto again = u.check();
  ASSERT_TRUE(again && *again);
  std::vector<json> events;
  auto downloaded = u.download((*again)->rid, [&](const json& e) { events.push_back(e); });
  ASSERT_TRUE(downloaded) << downloaded.error();
  // A single request from byte 204800 (200 * 1024) on. A new download that ignored the kept file
  // would start with an empty range.
  EXPECT_EQ(asked, std::vector<std::string>{"bytes=" + std::to_string(CUT) + "-"});
  // The events cover the whole package although only the remainder was sent, so the kept bytes are
  // reported as progress too.
  EXPECT_EQ(counted(events),
            std::make_pair(std::uint64_t{package.size()}, std::uint64_t{package.size()}));
  ASSERT_TRUE(u.install((*again)->rid));
  EXPECT_EQ(fakes::read_file(folder / "bin/quarnel"), program);
}

TEST_F(UpdaterService, AFullDiskSaysSoAndLeavesNothing) {
  // A small file system mounted where the packages go. Mounting needs a right that an ordinary
  // user may lack, in which case the test is skipped and not failed.
  fakes::TinyDevice device(packages);
  if (!device.mounted) GTEST_SKIP() << "no right to mount a tmpfs here";
  auto u = updater(key.public_key_base64());
  publish("3.2.13", package_of("3.2.13", noise(600 * 1024)), key);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  auto downloaded = u.download((*offer)->rid, [](const json&) {});
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(),
            "the disk is full: writing the package: " + infra::system_text(ENOSPC));
  EXPECT_TRUE(fs::is_empty(packages));
  // A full disk will not get better by asking the server again, so this error must not enter the
  // retry loop that a broken connection does.
  EXPECT_EQ(endpoints.repository.count("GET", "/download/quarnel-3.2.13.tar.gz"), 1u)
      << "not tried again";
}

// A slow line takes longer than the client's whole time-out for the package: the download goes
// on while bytes keep coming. One that breaks off for good says it stopped.
TEST_F(UpdaterService, ADownloadThatKeepsMovingOutlastsTheClientsTotalTimeOut) {
  auto client = infra::http::Client::create({.total_timeout = std::chrono::milliseconds(500)});
  ASSERT_TRUE(client) << client.error();
  auto u = updater(key.public_key_base64(), std::chrono::seconds(30), std::move(*client));
  const std::string package = package_of("3.2.13", noise(256 * 1024));
  const fs::path file = dir / "quarnel-3.2.13.tar.gz";
  fakes::write_file(file, package);
  Reply slow = Reply::ok(package);
  // A little over an eighth of the package, which makes eight chunks. With 250 ms between them the
  // transfer takes well over a second and a half, several times the 500 ms time-out, while no
  // single pause is longer than it.
  slow.chunk_size = package.size() / 8 + 1;
  slow.chunk_delay = std::chrono::milliseconds(250);
  endpoints.repository.on_get("/download/slow.tar.gz", {slow});
  endpoints.serve_manifest(fakes::release_manifest(
      "3.2.13", endpoints.repository.url("/download/slow.tar.gz"), key.sign_base64(file)));
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  auto downloaded = u.download((*offer)->rid, [](const json&) {});
  ASSERT_TRUE(downloaded) << downloaded.error();

  // From here on the body ends after 1000 bytes, so the download cannot complete.
  endpoints.repository.on_get("/download/slow.tar.gz", {Reply::short_body(package, 1000)});
  auto again = u.check();
  ASSERT_TRUE(again && *again);
  auto stopped = u.download((*again)->rid, [](const json&) {});
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().starts_with("the download stopped: " +
                                          endpoints.repository.url("/download/slow.tar.gz")))
      << stopped.error();
  // The first of the seven is the slow download that succeeded; the other six belong to the one
  // that gave up.
  EXPECT_EQ(endpoints.repository.count("GET", "/download/slow.tar.gz"), 7u) << "1 + 6 attempts";

  // A server that never answers gave nothing that could stop.
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(fakes::unused_loopback_port()) + "/p.tar.gz";
  endpoints.serve_manifest(fakes::release_manifest("3.2.13", nowhere, key.sign_base64(file)));
  auto unanswered = u.check();
  ASSERT_TRUE(unanswered && *unanswered);
  auto refused = u.download((*unanswered)->rid, [](const json&) {});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("downloading the update: " + nowhere + ": "))
      << refused.error();
}

// Partial packages of processes that no longer run go, at start and before a download of the
// same package; those of a running one stay.
TEST_F(UpdaterService, PartialPackagesOfEndedDownloadsAreSwept) {
  // The process id is part of the file name. The parent of the test is certain to be another
  // process that is still running, so its partial package must stay; 999999999 is above the
  // highest process id Linux gives out.
  const std::string live = "quarnel-3.2.13.tar.part-" + std::to_string(::getppid()) + "-3";
  for (const std::string& name : {std::string("quarnel-3.2.13.tar.part-999999999-1"),
                                  std::string("quarnel-3.2.11.tar.part-999999999-2"), live})
    fakes::write_file(packages / name, "partial");
  auto u = updater(key.public_key_base64());
  u.remove_abandoned_packages();
  // The sweep at the start goes by the process alone: the files of ended ones go for both
  // versions, the current and the older.
  EXPECT_EQ(fakes::entry_names(packages), std::vector<std::string>{live});

  // Written after the first sweep, so only the download itself can remove it.
  fakes::write_file(packages / "quarnel-3.2.13.tar.part-999999999-4", "partial");
  publish("3.2.13", package_of("3.2.13", "new"), key);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  ASSERT_TRUE(u.download((*offer)->rid, [](const json&) {}));
  const auto names = fakes::entry_names(packages);
  // The two names left are the running process's partial file and the package just downloaded.
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "quarnel-3.2.13.tar.part-999999999-4"), 0);
}

TEST_F(UpdaterService, TheManifestAndItsNotesAreBounded) {
  auto u = updater(key.public_key_base64());
  const std::string url = endpoints.serve_package("p.tar.gz", "x");
  // A manifest of exactly the bound is read; one byte more is no manifest.
  std::string manifest = fakes::release_manifest("3.2.13", url, "sig");
  // Pads with spaces, which JSON allows after its end, so the manifest reaches the exact bound and
  // still parses.
  manifest.resize(infra::body_bounds::MAX_RELEASE_MANIFEST_BYTES, ' ');
  endpoints.serve_manifest(manifest);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer) << (offer ? "nothing offered" : offer.error());
  manifest.push_back(' ');
  endpoints.serve_manifest(manifest);
  auto refused = u.check();
  ASSERT_FALSE(refused);
  // Both endpoints serve the oversized manifest, and the error names the one tried last.
  EXPECT_EQ(refused.error(),
            "checking for updates: " + endpoints.api_base() +
                "/releases/latest.json: the release manifest is larger than 1 МиБ");

  // Notes of exactly the bound reach the page whole; longer ones end cut, at a character's end.
  const std::string whole(shell::updater::MAX_NOTES_BYTES, 'n');
  std::string two_byte_characters;
  while (two_byte_characters.size() < shell::updater::MAX_NOTES_BYTES) two_byte_characters += "ж";
  // The first text is exactly at the bound. The second is built from two-byte characters until it
  // reaches the bound, and the added "x" takes it past, so it has to be cut.
  for (const std::string& notes : {whole, two_byte_characters + "x"}) {
    endpoints.serve_manifest(fakes::release_manifest("3.2.13", url, "sig", notes));
    auto noted = u.check();
    ASSERT_TRUE(noted && *noted);
    const std::string body = u.describe(**noted)["body"];
    if (notes.size() <= shell::updater::MAX_NOTES_BYTES) {
      EXPECT_EQ(body, notes);
      continue;
    }
    // The bound includes the added ellipsis, which takes three bytes itself, so the kept text has
    // to be shorter than the bound by at least that much.
    EXPECT_LE(body.size(), shell::updater::MAX_NOTES_BYTES);
    EXPECT_TRUE(body.ends_with("ж…")) << body.substr(body.size() - 8);
    // Without its ellipsis the text must be an unchanged beginning of the notes. Together with the
    // check above this shows that no two-byte character was split.
    EXPECT_TRUE(notes.starts_with(body.substr(0, body.size() - std::string("…").size())));
  }
}

TEST_F(UpdaterService, APackageAnnouncedPastItsBoundIsRefusedBeforeItsBody) {
  // A server that announces a gibibyte and sends none of it.
  fakes::LoopbackListener listener;
  // Answers one request by hand: reads up to the blank line that ends the headers, then sends
  // headers that announce 1073741824 bytes, twice the 512 MiB allowed, and no body. A client that
  // waited for the body would get nothing to judge by.
  std::thread server([&] {
    fakes::TcpSocket client = listener.accept();
    std::string request;
    char c = 0;
    while (!request.ends_with("\r\n\r\n") && ::recv(client.fd(), &c, 1, 0) == 1) request += c;
    client.send_all("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
    client.reads_end();
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/p.tar.gz";
  endpoints.serve_manifest(fakes::release_manifest("3.2.13", url, "sig"));
  auto u = updater(key.public_key_base64());
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  std::vector<json> events;
  auto downloaded = u.download((*offer)->rid, [&](const json& e) { events.push_back(e); });
  // Joined before the checks that follow, because a failed ASSERT would return from the test and
  // destroying a thread that is still joinable ends the whole program.
  server.join();
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.error(),
            "downloading the update: " + url + ": the package is larger than 512 МиБ");
  // Not even a "Started" was sent, so the refusal came from the announced length alone.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(fs::is_empty(packages));
}

TEST_F(UpdaterService, AProgramThatCannotReplaceItselfSaysWhyAndNamesTheDownloadPage) {
  // Removed before the updater is made, as its location is fixed at that moment. Without VERSION
  // the folder no longer counts as the program's own.
  fs::remove(folder / "VERSION");
  auto u = updater(key.public_key_base64());
  publish("3.2.13", package_of("3.2.13", "new"), key);
  auto offer = u.check();
  ASSERT_TRUE(offer && *offer);
  const json described = u.describe(**offer);
  EXPECT_EQ(described["installable"], false);
  EXPECT_EQ(described["downloadPage"], "https://example.invalid/releases/latest");
  // Downloading does not depend on the location, so it still succeeds. The install is the step
  // that fails, with the reason found when the location was looked up.
  ASSERT_TRUE(u.download((*offer)->rid, [](const json&) {}));
  auto installed = u.install((*offer)->rid);
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("not installed in a folder of its own"), std::string::npos);
}

TEST(UpdaterKey, ATestKeyCountsOnlyFromTheProcessEnvironmentWithAutomation) {
  const std::string builtin(shell::config::updater().pubkey);
  unsetenv("QUARNEL_UPDATER_PUBKEY");
  env::reset_for_tests();
  // A .env value never counts, even with automation.
  env::set("QUARNEL_UPDATER_PUBKEY", "from-a-dotenv-file", env::Override::yes);
  EXPECT_EQ(shell::updater::trusted_public_key(true), builtin);
  env::reset_for_tests();
  setenv("QUARNEL_UPDATER_PUBKEY", "from-the-environment", 1);
  // The variable is now in the process environment, but without automation it still does not
  // count. Both conditions are needed, as the next line shows.
  EXPECT_EQ(shell::updater::trusted_public_key(false), builtin);
  EXPECT_EQ(shell::updater::trusted_public_key(true), "from-the-environment");
  unsetenv("QUARNEL_UPDATER_PUBKEY");
}

TEST(UpdaterEndpoints, TheReleaseVariableReplacesTheFirstAndTheApiBaseGivesTheSecond) {
  // Clears what the machine running the tests may have set, so that the first comparison sees the
  // built-in endpoints.
  unsetenv("QUARNEL_UPDATER_URL");
  unsetenv("PLATFORM_API_BASE_URL");
  unsetenv("VITE_API_BASE_URL");
  env::reset_for_tests();
  EXPECT_EQ(shell::updater::release_endpoints(), shell::config::updater().endpoints);
  setenv("QUARNEL_UPDATER_URL", "http://127.0.0.1:9/latest.json", 1);
  // The base ends with a slash on purpose: the second address must come out with a single slash
  // before "releases".
  setenv("PLATFORM_API_BASE_URL", "http://127.0.0.1:8/", 1);
  EXPECT_EQ(shell::updater::release_endpoints(),
            (std::vector<std::string>{"http://127.0.0.1:9/latest.json",
                                      "http://127.0.0.1:8/releases/latest.json"}));
  // Both are removed again, since the process environment is shared with the tests that run after
  // this one.
  unsetenv("QUARNEL_UPDATER_URL");
  unsetenv("PLATFORM_API_BASE_URL");
}

}  // namespace
