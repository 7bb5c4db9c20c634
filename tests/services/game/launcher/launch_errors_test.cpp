// launch_game stops at the first failing step with that step's message.
#include <gtest/gtest.h>

#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/launcher/launch/pipeline.hpp"
#include "services/game/launcher/process/state.hpp"

namespace {

namespace launch = services::game::launcher::launch;

TEST(LaunchFailures, EarlyStepsAnswerWithTheirMessages) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  const auto versions = home.launcher_dir() / "game/versions";
  fakes::write_file(versions / "with-assets/with-assets.json",
                    R"({"mainClass": "M", "assetIndex": {"id": "1", "url": "u"}})");
  fakes::write_file(versions / "broken/broken.json", "{");
  struct Case {
    const char* id;
    std::string message;
  } cases[] = {
      {"missing", "Версия не установлена или не найдена. Сначала установите."},
      {"../escape", "Некорректный идентификатор: \"../escape\""},
      {"with-assets", "Версия не установлена. Сначала нажмите «Установить»."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto done = launch::launch_game(app, {c.id, std::nullopt, std::nullopt});
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), c.message);
  }
  auto broken = launch::launch_game(app, {"broken", std::nullopt, std::nullopt});
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора version.json: ")) << broken.error();
  EXPECT_EQ(services::game::launcher::process::GAME_PROCESS_PID.load(), 0u);
}

// A version whose installation stopped on the way is not played without the files it lacks:
// the launch says it must be finished, also when the page gives the version's URL, and also
// for a loader whose base stopped so.
TEST(LaunchFailures, AVersionWhoseInstallationDidNotFinishIsRefused) {
  fakes::IsolatedHome home;
  fakes::RecordingAppHandle app;
  const auto root = home.launcher_dir() / "game";
  const auto versions = root / "versions";
  fakes::write_file(root / "1.0.jar", "PK");  // paused after its client jar
  fakes::write_file(versions / "1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json",
                    R"({"mainClass": "M"})");
  fakes::write_file(versions / "1.20.1-forge-47.2.0/.install-unfinished", "");
  fakes::write_file(versions / "child/child.json", R"({"mainClass": "M", "inheritsFrom": "1.0"})");
  const auto refusal = [](const std::string& id) {
    return "Установка версии " + id +
           " не завершена: не все её файлы скачаны. Сначала доустановите версию.";
  };
  struct Case {
    const char* id;
    std::optional<std::string> url;
    std::string message;
  } cases[] = {
      {"1.0", "http://127.0.0.1:9/1.0.json", refusal("1.0")},
      {"1.0", std::nullopt, refusal("1.0")},
      {"1.20.1-forge-47.2.0", std::nullopt, refusal("1.20.1-forge-47.2.0")},
      {"child", std::nullopt, refusal("1.0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto done = launch::launch_game(app, {c.id, c.url, std::nullopt});
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), c.message);
  }
  EXPECT_EQ(services::game::launcher::process::GAME_PROCESS_PID.load(), 0u);
}

}  // namespace
