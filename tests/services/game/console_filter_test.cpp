/*
 * Checks which game output lines the launcher's console shows, judged by text and by source
 * stream. The table pairs lines with the expected verdict, and a second test shows that lines the
 * launcher logs itself do not pass through that filter.
 */
#include "services/game/console_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/recording_app_handle.hpp"
#include "services/game/console.hpp"

namespace {

using services::game::console_filter::is_game_console_line_important;

TEST(ConsoleFilter, KeepsWhatHelpsAndDropsStartUpChatter) {
  struct Case {
    std::string line;
    const char* source;
    bool shown;
  };
  // These strings sit on both sides of the length limit: a plain stdout line of 200 characters is
  // shown and one of 201 is dropped unless something in it marks it as important.
  const std::string a200(200, 'a'), a201(201, 'a'), x200(200, 'x');
  const std::vector<Case> cases = {
      {"   \t", "stdout", false},
      {"", "stderr", false},
      {"SLF4J: Failed to load class org.slf4j.impl.StaticLoggerBinder", "stdout", false},
      {"SLF4J: Failed to load class", "stderr", false},
      {"Please visit http://www.spongepowered.org/", "stdout", false},
      {"Exception in thread \"main\" java.lang.Error", "stderr", true},
      {"any plain text", "stderr", true},
      {"[12:00:00] [Render thread/INFO]: Reloading things", "stderr", false},
      {"[12:00:00] [main/INFO]: Setting user: Steve", "stdout", false},
      {"[12:00:00] [main/WARN]: Setting user: Steve", "stdout", true},
      {"[12:00:00] [main/ERROR]: broken", "stdout", true},
      {"[12:00:00] [main/DEBUG]: quiet", "stdout", false},
      {"[12:00:00] [main/DEBUG]: a warning here", "stdout", true},
      {"[12:00:00] [main/INFO]: something crashed", "stdout", true},
      {"[Launch] LWJGL fallback", "stdout", false},
      {"[Launch] Запуск 1.20.1 (java)", "stdout", true},
      {"[Fabric] loading", "stdout", true},
      {"ОШИБКА в верхнем регистре" + x200, "stdout", false},
      {"ошибка в нижнем регистре" + x200, "stdout", true},
      {a200, "stdout", true},
      {a201, "stdout", false},
      {a201 + " Done!", "stdout", true},
      {a201 + " mods loaded", "stdout", true},
      {"[" + a201, "stderr", true},
  };
  // The two lines about errors in Russian are padded past the limit, so only the word can save
  // them. The lowercase one is shown and the uppercase one is not: that match depends on case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60) + " / " + c.source);
    EXPECT_EQ(is_game_console_line_important(c.line, c.source), c.shown);
  }
}

TEST(ConsoleFilter, LauncherLinesGoOutUnfiltered) {
  fakes::RecordingAppHandle app;
  // The filter drops an empty line, so its arrival as an event proves that this path skips the
  // check.
  services::game::console::log_to_console(app, "");
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].payload, R"({"line":"","source":"stdout"})");
}

}  // namespace
