// Runs the real quarnel-invoke tool: one vanilla installation through the dispatcher, with the
// outside services on a loopback fake and HOME isolated.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/sha1.hpp"
#include "platform/run_program.hpp"
#include "services/game/settings/game_root.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string sha1_of(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

TEST(QuarnelInvokeInstall, InstallsAVersionIntoAnIsolatedHome) {
  // The tool is built beside the test binary.
  const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "quarnel-invoke";
  // Stops here with the path in the message if the tool was not built, instead of failing later on
  // an unclear launch error.
  ASSERT_TRUE(fs::is_regular_file(tool)) << tool;

  fakes::IsolatedHome home;
  fakes::FakeServer server;
  // Set before the tool starts, since a child process takes its environment at launch; the final 1
  // replaces a value already present.
  setenv("QUARNEL_MOJANG_RESOURCES_URL", server.url("/resources").c_str(), 1);
  const std::string asset = "sound bytes";
  const std::string hash = sha1_of(asset);
  // Assets are addressed by content: a folder named by the first two hex digits, then the full
  // hash. The installed file is looked up below under the same layout.
  server.on_get("/resources/" + hash.substr(0, 2) + "/" + hash, {fakes::Reply::ok(asset)});
  server.on_get(
      "/index.json",
      {fakes::Reply::ok(json{{"objects", {{"a.ogg", {{"hash", hash}, {"size", 11}}}}}}.dump())});
  server.on_get("/client.jar", {fakes::Reply::ok("client")});
  // Every download points at the fake, with sizes matching the bodies ("client" is 6 bytes). The
  // dumped text is kept because the installed JSON must equal it byte for byte, not just in
  // meaning.
  const std::string version =
      json{{"mainClass", "m"},
           {"downloads",
            {{"client",
              {{"url", server.url("/client.jar")}, {"sha1", sha1_of("client")}, {"size", 6}}}}},
           {"assetIndex", {{"id", "1"}, {"url", server.url("/index.json")}}}}
          .dump(2);
  server.on_get("/v.json", {fakes::Reply::ok(version)});

  const std::string args = json{{"versionId", "1.0"}, {"versionUrl", server.url("/v.json")}}.dump();
  auto run =
      platform::run_program(tool.string(), {"install_version", args}, std::chrono::seconds(120));
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_TRUE(run->status.success()) << run->standard_error;
  EXPECT_EQ(run->standard_output, "null\n");

  auto root = services::game::settings::game_root_dir();
  ASSERT_TRUE(root.has_value());
  // Asserted before any file is read, so the checks below cannot be satisfied by a real
  // installation outside the isolated home.
  ASSERT_TRUE(root->string().starts_with(home.path().string())) << *root;
  EXPECT_EQ(fakes::read_file(*root / "1.0.jar"), "client");
  EXPECT_EQ(fakes::read_file(*root / "assets/objects" / hash.substr(0, 2) / hash), asset);
  EXPECT_EQ(fakes::read_file(*root / "versions/1.0/1.0.json"), version);
}

}  // namespace
