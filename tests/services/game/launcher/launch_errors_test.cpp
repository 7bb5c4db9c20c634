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

}  // namespace
