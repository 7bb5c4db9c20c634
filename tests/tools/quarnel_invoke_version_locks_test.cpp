// An installation and a removal of one version in two processes: this test process and the real
// quarnel-invoke tool beside it, as the window and the command tool would run them. Whichever
// holds the version first wins; the version ends installed whole or removed, never half.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "app/game_root_lock.hpp"
#include "fakes/fabric_services_fake.hpp"
#include "fakes/game_version_fake.hpp"
#include "fakes/held_reply.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/traced_file_changes.hpp"
#include "services/game/install/custom_import.hpp"
#include "services/game/install/loader.hpp"
#include "services/game/install/vanilla.hpp"
#include "services/game/version_remove/details.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_remove/version_lock_files.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
namespace install = services::game::install;
namespace vr = services::game::version_remove;
using nlohmann::json;

constexpr const char* ID = "1.20.1";
// The install's figures while it waits for the removal, and once the wait is over.
constexpr const char* WAITING_FIGURE =
    R"({"event":"download-progress","payload":{"version_id":"1.20.1","downloaded":0,"total":0,)"
    R"("percent":0.0,"waiting":"Ожидание: версия 1.20.1 сейчас удаляется"}})";
constexpr const char* WAITING_OVER =
    R"({"event":"download-progress","payload":{"version_id":"1.20.1","downloaded":0,"total":0,)"
    R"("percent":0.0}})";
constexpr const char* HELD_MESSAGE =
    "Версия 1.20.1 сейчас устанавливается. Дождитесь конца установки или отмените её.";

using invoke_tool::game_root;

invoke_tool::Answer tool_removes(const std::string& loader, const std::string& scope) {
  return invoke_tool::invoke("delete_minecraft_installation",
                             {{"loader", loader}, {"itemId", ID}, {"scope", scope}});
}

void expect_version_whole(const fs::path& root) {
  EXPECT_EQ(fakes::read_file(root / "1.20.1.jar"), "client");
  EXPECT_TRUE(fs::is_regular_file(root / "versions/1.20.1/1.20.1.json"));
}

TEST(QuarnelInvokeVersionLocks, TheToolsRemovalIsRefusedWhileThisProcessInstalls) {
  fakes::IsolatedHome home;
  fakes::GameVersionFake game(ID, "client", "library");
  // Held after the client jar is in place.
  fakes::HeldReply library(game.server, "/tool.jar", fakes::Reply::ok("library"));
  fakes::RecordingAppHandle app;
  auto installed = std::async(std::launch::async, [&] {
    return install::install_version(app, ID, game.server.url("/v.json"));
  });
  ASSERT_TRUE(library.wait_until_asked());

  const auto removal = tool_removes("vanilla", "game");
  EXPECT_FALSE(removal.ok) << removal.output;
  EXPECT_EQ(removal.output, std::string(HELD_MESSAGE) + "\n");

  library.release();
  auto done = installed.get();
  ASSERT_TRUE(done.has_value()) << done.error();
  expect_version_whole(game_root());
  // Once the installation is over the tool removes the version whole.
  ASSERT_TRUE(tool_removes("vanilla", "all").ok);
  EXPECT_FALSE(fs::exists(game_root() / "1.20.1.jar"));
  EXPECT_FALSE(fs::exists(game_root() / "versions/1.20.1"));
}

TEST(QuarnelInvokeVersionLocks, AnInstallByTheToolIsNotRemovedHereUntilItEnds) {
  fakes::IsolatedHome home;
  fakes::GameVersionFake game(ID, "client", "library");
  fakes::HeldReply library(game.server, "/tool.jar", fakes::Reply::ok("library"));
  auto installed = std::async(std::launch::async, [&] {
    return invoke_tool::invoke("install_version",
                               {{"versionId", ID}, {"versionUrl", game.server.url("/v.json")}});
  });
  ASSERT_TRUE(library.wait_until_asked());

  for (const auto scope : {vr::VersionDeleteScope::game, vr::VersionDeleteScope::all}) {
    fakes::RecordingAppHandle app;
    const auto removal = vr::delete_minecraft_installation(app, "vanilla", ID, scope);
    EXPECT_EQ(removal ? "removed" : removal.error(), HELD_MESSAGE);
  }

  library.release();
  const auto answer = installed.get();
  ASSERT_TRUE(answer.ok) << answer.output << answer.errors;
  expect_version_whole(game_root());
}

TEST(QuarnelInvokeVersionLocks, AnInstallByTheToolWaitsForARemovalHere) {
  fakes::IsolatedHome home;
  fakes::GameVersionFake game(ID, "client", "library");
  const fs::path root = game_root();
  fakes::write_file(root / "versions/1.20.1/1.20.1.json", "an older installation");
  std::optional<invoke_tool::InBackground> installed;
  {
    auto removal =
        vr::hold_for_removal({ID}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(removal.has_value()) << removal.error();
    installed.emplace("install_version",
                      json{{"versionId", ID}, {"versionUrl", game.server.url("/v.json")}},
                      home / "tool-errors.txt");
    // The tool has fetched the version's description and says that it waits for the removal.
    ASSERT_TRUE(installed->printed(WAITING_FIGURE));
    EXPECT_EQ(game.server.count("GET", "/client.jar"), 0u);
    fs::remove_all(root / "versions/1.20.1");
  }
  const auto answer = installed->answer();
  ASSERT_TRUE(answer.ok) << answer.output << answer.errors;
  expect_version_whole(root);
  // Once the removal is over, the install's figure no longer waits.
  EXPECT_NE(answer.errors.find(WAITING_OVER), std::string::npos) << answer.errors;
}

// An install that waits for another process's hold (a removal of its version, a move of the
// game root) says so at once, in its console line and its progress, and the download cancel
// ends the wait as it ends the install. Nothing of the version is fetched or written meanwhile.
TEST(QuarnelInvokeVersionLocks, AnInstallsWaitIsSeenAtOnceAndEndsWithItsCancel) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>()> hold;
    const char* command;
    const char* line;  // the console line of the wait
  };
  const auto removal = [] {
    auto held =
        vr::hold_for_removal({ID}, infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    EXPECT_TRUE(held.has_value()) << held.error();
    return std::shared_ptr<void>(std::make_shared<vr::VersionHold>(std::move(*held)));
  };
  const auto move = [] {
    auto held = app::game_root_lock::try_hold_for_move();
    EXPECT_TRUE(held && *held);
    return std::shared_ptr<void>(std::make_shared<infra::UniqueFd>(std::move(**held)));
  };
  const Case cases[] = {
      {"a removal", removal, "install_version",
       "[Vanilla] Ожидание: версия 1.20.1 сейчас удаляется"},
      {"a move of the game root", move, "install_version",
       "[Vanilla] Ожидание: папка игры сейчас переносится"},
      {"a removal of a loader's base", removal, "install_fabric",
       "[Fabric] Ожидание: версия 1.20.1 сейчас удаляется"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::IsolatedHome home;
    fakes::GameVersionFake game(ID, "client", "library");
    fakes::FabricServicesFake fabric(game.server, ID);
    fabric.serve_loader("0.15.0", "loader", "mappings");
    const json args = std::string(c.command) == "install_version"
                          ? json{{"versionId", ID}, {"versionUrl", game.server.url("/v.json")}}
                          : json{{"gameVersion", ID}, {"loaderVersion", "0.15.0"}};
    const auto held = c.hold();
    const auto answer =
        invoke_tool::invoke(c.command, args, {"--cancel-on-line", "Ожидание", "--timeout", "60"});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.output, "Загрузка отменена пользователем\n") << answer.errors;
    EXPECT_NE(answer.errors.find(c.line), std::string::npos) << answer.errors;
    const std::string waiting = std::string(c.line).substr(std::string(c.line).find(' ') + 1);
    EXPECT_NE(answer.errors.find("\"waiting\":\"" + waiting + "\""), std::string::npos)
        << answer.errors;
    EXPECT_EQ(game.server.count("GET", "/client.jar"), 0u);
    EXPECT_FALSE(fs::exists(game_root() / "versions"));
  }
}

// A Fabric installation holds its base version from before the base jar until its profile is
// written: the tool's removal of the base is refused, and the base, its jar and the profile end
// whole.
TEST(QuarnelInvokeVersionLocks, ALoaderInstallKeepsItsBaseWholeAgainstTheToolsRemoval) {
  fakes::IsolatedHome home;
  fakes::GameVersionFake game(ID, "client", "library");
  fakes::FabricServicesFake fabric(game.server, ID);
  fabric.serve_loader("0.15.0", "loader", "mappings");
  // Held after the base jar and the base libraries, before the base JSON.
  fakes::HeldReply loader(game.server, "/fabric-maven/" + fabric.loader_jar_path("0.15.0"),
                          fakes::Reply::ok("loader"));
  fakes::RecordingAppHandle app;
  auto installed =
      std::async(std::launch::async, [&] { return install::install_fabric(app, ID, "0.15.0"); });
  ASSERT_TRUE(loader.wait_until_asked());
  const fs::path root = game_root();
  ASSERT_TRUE(fs::is_regular_file(root / "1.20.1.jar"));

  for (const char* scope : {"game", "all"}) {
    SCOPED_TRACE(scope);
    const auto removal = tool_removes(scope == std::string("game") ? "vanilla" : "fabric", scope);
    EXPECT_FALSE(removal.ok) << removal.output;
    EXPECT_EQ(removal.output, std::string(HELD_MESSAGE) + "\n");
  }

  loader.release();
  auto id = installed.get();
  ASSERT_TRUE(id.has_value()) << id.error();
  expect_version_whole(root);
  EXPECT_TRUE(fs::is_regular_file(root / "versions" / *id / "profile.json"));
}

// An import of a custom version holds it from its first write to its last: the tool's removal
// of it, run while the import stands after its JSON is in place, is refused, and the version
// ends whole, its JSON, marker and jar.
TEST(QuarnelInvokeVersionLocks, TheToolsRemovalIsRefusedWhileThisProcessImportsTheVersion) {
  fakes::IsolatedHome home;
  fakes::TempDir picked;
  fakes::write_file(picked / "MyPack.json", R"({"mainClass": "a.B"})");
  fakes::write_file(picked / "client.jar", "PK-jar");
  const fs::path root = game_root();
  const fs::path outcome = picked / "outcome";
  std::optional<invoke_tool::Answer> removal;
  fakes::trace_file_changes(
      [&] {
        auto id = install::import_custom_version((picked / "MyPack.json").string(),
                                                 (picked / "client.jar").string());
        fakes::write_file(outcome, id ? "imported " + *id : "failed: " + id.error());
      },
      [&](const fakes::FileChange& change) {
        const std::string json = (root / "versions/MyPack/MyPack.json").string();
        if (!removal && change.result >= 0 && (change.path == json || change.to == json))
          removal =
              invoke_tool::invoke("delete_minecraft_installation",
                                  {{"loader", "vanilla"}, {"itemId", "MyPack"}, {"scope", "all"}});
        return fakes::TraceStep::go_on;
      });
  ASSERT_TRUE(removal.has_value()) << "the JSON was never put in place";
  EXPECT_FALSE(removal->ok);
  EXPECT_EQ(removal->output,
            "Версия MyPack сейчас устанавливается. Дождитесь конца установки или отмените её.\n");
  EXPECT_EQ(fakes::read_file(outcome), "imported MyPack");
  EXPECT_EQ(fakes::read_file(root / "versions/MyPack/MyPack.json"), R"({"mainClass": "a.B"})");
  EXPECT_EQ(fakes::read_file(root / "versions/MyPack/.custom"), "MyPack");
  EXPECT_EQ(fakes::read_file(root / "MyPack.jar"), "PK-jar");
}

}  // namespace
