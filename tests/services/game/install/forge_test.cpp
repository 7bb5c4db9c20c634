/*
 * Runs whole Forge and NeoForge installations against the loopback server. The first three tests
 * pack a small Java program as the installer and run it on this machine's JDK; it records its
 * arguments and working folder, which the tests compare with the files, console lines and events
 * left behind. For that, the jar, the base version and the runtime must all be in place before the
 * installation is called. The last test publishes no runtime and instead blocks a reply to look at
 * an installation midway.
 */
#include "services/game/install/forge.hpp"

#include <future>

#include "fake_forge_installer.hpp"
#include "fakes/held_reply.hpp"
#include "forge_fixture.hpp"
#include "services/game/install/forge_installer_source.hpp"
#include "services/game/install/forge_installer_step.hpp"
#include "services/game/versions/install_state.hpp"
#include "services/game/versions/installed_versions.hpp"
#include "tools/invoke_tool.hpp"

namespace {

using namespace install_test;
namespace install = services::game::install;
using nlohmann::json;

constexpr const char* NEOFORGE_ID = "1.21.1-neoforge-21.1.77";

class ForgeInstall : public ForgeFixture {};

TEST_F(ForgeInstall, ForgeFromTheMirrorRunsAsClientInstallWithTheMirrorAndReusesItsInstaller) {
  // The space and line break matter: the folder already carries the wanted id, so the JSON must
  // stay exactly as the installer wrote it.
  const std::string version_json =
      "{\"id\": \"1.20.1-forge-47.2.0\",\n \"inheritsFrom\": \"1.20.1\"}";
  // The client option is printed to standard output and the mirror option to standard error, so
  // the installation has to look at both streams of the help text to find the two.
  const std::string jar =
      fake_installer_jar({{"help.stdout", "Options:\n  --installClient [dir]\n  --installServer\n"},
                          {"help.stderr", "  --mirror <url>\n"},
                          {"version.folder", FORGE_ID},
                          {"version.json", version_json}});
  const std::string url = mirror_url("1.20.1-47.2.0");
  const std::string jar_route = route_of(url, server().base_url());
  serve_jar(jar_route, jar, sha1_of(jar));
  place_base_version("1.20.1", fakes::Reply::ok("vanilla client"));
  // The base version's JSON names no Java component, so the installation has to arrive at this one
  // by itself.
  publish_java("java-runtime-gamma", 17);

  auto done = install::install_forge(app, FORGE_ID, url);
  ASSERT_TRUE(done) << done.error();

  EXPECT_EQ(fakes::read_file(root / "versions" / FORGE_ID / (std::string(FORGE_ID) + ".json")),
            version_json);
  EXPECT_EQ(services::game::versions::list_installed_versions(),
            (std::vector<std::string>{"1.20.1", FORGE_ID}));
  const std::string mirror = infra::endpoints::forge_mirror_base();
  // The installer writes one argument per line and then its working folder. The root appears twice
  // because it is both the install target and the folder the program is started in.
  EXPECT_EQ(
      fakes::read_file(root / "installer-args.txt"),
      "--installClient\n" + root.string() + "\n--mirror\n" + mirror + "\ncwd=" + root.string());
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/1.20.1.jar"), "vanilla client");
  EXPECT_EQ(fakes::read_file(install::forge_installer_path(root, FORGE_ID)), jar);
  const json profiles = json::parse(fakes::read_file(root / "launcher_profiles.json"));
  EXPECT_EQ(profiles.at("selectedProfile"), "quarnelapp-forge-1.20.1");
  // With identity encoding the body arrives uncompressed by the transport, so the bytes received
  // are the jar's own. The request count further down proves that this loop had a request to look
  // at.
  for (const auto& r : server().requests()) {
    if (r.path == jar_route) {
      EXPECT_EQ(r.header("Accept-Encoding"), "identity");
    }
  }

  const std::string client_jar = (root / "versions/1.20.1/1.20.1.jar").string();
  EXPECT_EQ(console_lines(), (std::vector<std::string>{
                                 "[Forge] Content-Type installer: application/java-archive",
                                 "[Forge] Предзагрузка vanilla client.jar: " + client_jar,
                                 "[Forge] Installer mirror: " + mirror,
                                 "[Forge] Installer mode: --installClient",
                             }));
  const auto progress = app.events_named("download-progress");
  ASSERT_FALSE(progress.empty());
  // The first event belongs to the installer jar and already reports it complete; events carry the
  // id being installed, not the name of the file.
  EXPECT_EQ(json::parse(progress.front().payload), (json{{"version_id", FORGE_ID},
                                                         {"downloaded", jar.size()},
                                                         {"total", jar.size()},
                                                         {"percent", 100.0}}));
  // The last event comes from the base's client jar, fetched after the installer, so its total is
  // the 14 bytes of "vanilla client".
  EXPECT_EQ(json::parse(progress.back().payload).at("total"), std::string("vanilla client").size());

  // A second run takes the installer on disk: the repository is not asked again.
  fs::remove(root / "installer-args.txt");
  // The arguments file was deleted just before, so finding it again proves that the installer ran
  // a second time and was not skipped.
  ASSERT_TRUE(install::install_forge(app, FORGE_ID, url));
  EXPECT_EQ(server().count("GET", jar_route), 1u);
  EXPECT_TRUE(fs::exists(root / "installer-args.txt"));
}

TEST_F(ForgeInstall, NeoForgeServerStyleInstallerIsRunInTheGameRootAndItsJsonRenamed) {
  // The old name occurs once as the id and once inside a library name, while the Maven coordinate
  // has a colon between "neoforge" and the version. Only the hyphenated form may be replaced,
  // which the expected text below shows.
  const std::string version_json =
      "{\"id\":\"neoforge-21.1.77\",\"libraries\":[{\"name\":\"net.neoforged:neoforge:21.1.77\"},"
      "{\"name\":\"x:neoforge-21.1.77-client\"}]}";
  // The help offers no client option and no mirror option, which leads to the server mode without
  // a mirror argument.
  const std::string jar = fake_installer_jar({{"help.stdout", "Usage: --installServer [dir]\n"},
                                              {"version.folder", "neoforge-21.1.77"},
                                              {"version.json", version_json}});
  // The installation gets only an id, so it must build this address from the "21.1.77" after
  // "neoforge-". The checksum file holds the hash followed by a file name, and only the hash may
  // be compared.
  serve_jar("/neo/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar", jar,
            sha1_of(jar) + "  neoforge-21.1.77-installer.jar\n");
  // The pre-download fails without stopping the installation.
  place_base_version("1.21.1", fakes::Reply::status_only(403, "denied"));
  publish_java("java-runtime-delta", 21);

  auto done = install::install_neoforge(app, NEOFORGE_ID);
  ASSERT_TRUE(done) << done.error();

  EXPECT_EQ(
      fakes::read_file(root / "versions" / NEOFORGE_ID / (std::string(NEOFORGE_ID) + ".json")),
      "{\"id\":\"1.21.1-neoforge-21.1.77\",\"libraries\":[{\"name\":\"net.neoforged:neoforge:21.1."
      "77\"},{\"name\":\"x:1.21.1-neoforge-21.1.77-client\"}]}");
  // The folder is moved to the new id, not copied.
  EXPECT_FALSE(fs::exists(root / "versions/neoforge-21.1.77"));
  // No folder is passed in this mode, so the working folder alone decides where the files go;
  // started elsewhere, the installer would write outside the game root.
  EXPECT_EQ(fakes::read_file(root / "installer-args.txt"), "--installServer\ncwd=" + root.string());
  EXPECT_FALSE(fs::exists(root / "versions/1.21.1/1.21.1.jar"));
  const auto lines = console_lines();
  // The first line is the content type. There is none about a mirror, since the help text did not
  // offer that option.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "[Forge] Предзагрузка vanilla client.jar: " +
                          (root / "versions/1.21.1/1.21.1.jar").string());
  EXPECT_TRUE(lines[2].starts_with(
      "[Forge] Предзагрузка client.jar не удалась (Forge попробует сам): HTTP 403 Forbidden"))
      << lines[2];
  EXPECT_EQ(lines[3], "[Forge] Installer mode: --installServer (cwd=game_dir)");
}

TEST_F(ForgeInstall, AFailedRunReportsItsStatusOutputAndTheLastThirtyLogLines) {
  // The mirror lacks the build; the official Maven has it.
  const std::string jar = fake_installer_jar({{"help.exit", "1"},
                                              {"log.lines", "100"},
                                              {"run.stdout", "installing…"},
                                              {"run.stderr", "java.io.IOException: boom"},
                                              {"run.exit", "3"},
                                              // Its JSON written before it failed.
                                              {"version.folder", FORGE_ID},
                                              {"version.json", "{}"}});
  const std::string url = mirror_url("1.20.1-47.2.0");
  const std::string official = install::official_installer_url(url);
  serve_jar(route_of(official, server().base_url()), jar, sha1_of(jar));
  place_base_version("1.20.1", fakes::Reply::ok("vanilla client"));
  // The content differs from the served jar and from the checksum in the base's JSON, so any new
  // download over it would show. A client jar that exists is left alone.
  fakes::write_file(root / "versions/1.20.1/1.20.1.jar", "present");
  publish_java("java-runtime-gamma", 17);

  auto done = install::install_forge(app, FORGE_ID, url);
  ASSERT_FALSE(done);
  std::string lines;
  // The log has 100 lines, so the last thirty start at 100 - 30 + 1 = 71. The installer ends its
  // lines with CR LF, while the message joins them with a plain line feed.
  for (int i = 71; i <= 100; ++i)
    lines += (i > 71 ? "\nlog line " : "log line ") + std::to_string(i);
  EXPECT_EQ(done.error(),
            "Forge installer завершился ошибкой (exit status: 3). stdout: installing…\n"
            "stderr: java.io.IOException: boom\ninstaller.jar.log (последние строки):\n" +
                lines);
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/1.20.1.jar"), "present");
  // A failed run keeps the verified installer, so another attempt need not fetch it again.
  EXPECT_TRUE(fs::exists(install::forge_installer_path(root, FORGE_ID)));
  // The JSON the failed run left makes no installed version.
  EXPECT_EQ(services::game::versions::list_installed_versions(),
            (std::vector<std::string>{"1.20.1"}));
  // The folder and its JSON stay on disk, so the version has to be reported as unfinished instead
  // of vanishing.
  EXPECT_EQ(services::game::versions::list_unfinished_versions(),
            (std::vector<std::string>{FORGE_ID}));
  // The help call printed nothing and exited with 1, hence the fallback mode. No pre-download is
  // announced because the client jar was already there.
  EXPECT_EQ(console_lines(),
            (std::vector<std::string>{
                "[Forge] Загрузка installer с зеркала не удалась: Версия Forge не найдена. Пробуем "
                "официальный Maven.",
                "[Forge] Content-Type installer: application/java-archive",
                "[Forge] Installer mode: fallback --installClient",
            }));
}

// Without Java: the installation is held at the base's client jar, then ends at the runtime.
class ForgeHolds : public ForgeFixture {};

// A Forge installation holds its base version from its start: while it fetches the base's client
// jar for the installer, the command tool's removal of the base, from another process, is
// refused, and the base stays whole.
TEST_F(ForgeHolds, TheBaseIsNotRemovedWhileForgeFetchesItsClientJar) {
  // Two signature bytes and enough filler to pass as a download. It is no real archive, which does
  // no harm because the installation ends before running it.
  const std::string installer = "PK" + std::string(1'100'000, 'x');
  const std::string url = mirror_url("1.20.1-47.2.0");
  serve_jar(route_of(url, server().base_url()), installer, sha1_of(installer));
  place_base_version("1.20.1", fakes::Reply::ok("vanilla client"));
  // Has to follow place_base_version, which registers an immediate reply on the same route.
  fakes::HeldReply client(server(), "/client/1.20.1.jar", fakes::Reply::ok("vanilla client"));
  // The call blocks on the held reply, so it needs a thread of its own while the test tries the
  // removals.
  auto installed =
      std::async(std::launch::async, [&] { return install::install_forge(app, FORGE_ID, url); });
  // Once the client jar is asked for, the installation is known to be under way, so the removals
  // cannot come too early.
  ASSERT_TRUE(client.wait_until_asked());

  // Removing the Forge version with scope "all" is refused for the sake of the base: the message
  // names 1.20.1 in both cases.
  for (const char* loader : {"vanilla", "forge"}) {
    SCOPED_TRACE(loader);
    const auto removal =
        invoke_tool::invoke("delete_minecraft_installation",
                            {{"loader", loader},
                             {"itemId", std::string(loader) == "forge" ? FORGE_ID : "1.20.1"},
                             {"scope", "all"}});
    EXPECT_FALSE(removal.ok) << removal.output;
    EXPECT_EQ(removal.output,
              "Версия 1.20.1 сейчас устанавливается. Дождитесь конца установки или отмените её.\n");
  }

  // Must precede the wait for the result, which could not arrive while the reply is held. The
  // result itself is ignored, as without a runtime the installation cannot succeed.
  client.release();
  (void)installed.get();
  EXPECT_TRUE(fs::is_regular_file(root / "versions/1.20.1/1.20.1.json"));
  // The download that was held still completed, so the refused removals took nothing from under
  // it.
  EXPECT_EQ(fakes::read_file(root / "versions/1.20.1/1.20.1.jar"), "vanilla client");
  EXPECT_TRUE(fs::is_regular_file(install::forge_installer_path(root, FORGE_ID)));
}

}  // namespace
