/*
 * Pins the exact JSON text that each event payload turns into. Every case builds a payload by
 * position, passes it through to_json and compares the result with a literal, so key names, key
 * order, number formatting and the treatment of absent values are all fixed together. Reordering a
 * payload's fields or renaming a key shows up here as a text mismatch.
 */
#include "models/events.hpp"

#include <gtest/gtest.h>

namespace {

using namespace models::events;

TEST(EventPayloads, SerialiseCompactlyInDeclarationOrder) {
  struct Case {
    // Shown by SCOPED_TRACE on failure, so a broken row can be found without counting through the
    // table.
    const char* name;
    std::string json;
    const char* expected;
  };
  // Absent optionals follow two rules, and the rows pair up to show both. Download progress leaves
  // out waiting and job_id, and the bridge status leaves out detail, while exit_code, current,
  // total and message are written as null. A job's waiting is null once the wait is over, yet its
  // job_id is dropped. The extremes 18446744073709551615 and 4294967295 must come out digit for
  // digit, and a whole float keeps its fraction, as in 100.0.
  const Case cases[] = {
      {"download progress",
       to_json(DownloadProgressPayload{"1.20.1", 1048576, 18446744073709551615ull, 33.333332f, {}}),
       R"({"version_id":"1.20.1","downloaded":1048576,"total":18446744073709551615,"percent":33.333332})"},
      {"download done", to_json(DownloadProgressPayload{"x", 5, 5, 100.0f, {}}),
       R"({"version_id":"x","downloaded":5,"total":5,"percent":100.0})"},
      {"install waiting", to_json(DownloadProgressPayload{"x", 0, 0, 0.0f, "Ожидание: x", {}}),
       R"({"version_id":"x","downloaded":0,"total":0,"percent":0.0,"waiting":"Ожидание: x"})"},
      {"install waiting of a job",
       to_json(DownloadProgressPayload{"x", 0, 0, 0.0f, "Ожидание: x", "install-3"}),
       R"({"version_id":"x","downloaded":0,"total":0,"percent":0.0,"waiting":"Ожидание: x","job_id":"install-3"})"},
      {"console line", to_json(GameConsoleLinePayload{"[Render] \"ok\"\tdone", "stderr"}),
       R"({"line":"[Render] \"ok\"\tdone","source":"stderr"})"},
      {"exit with status", to_json(GameProcessExitedPayload{-1, 18446744073709551615ull}),
       R"({"exit_code":-1,"launch_id":18446744073709551615})"},
      {"exit without status", to_json(GameProcessExitedPayload{std::nullopt, 2}),
       R"({"exit_code":null,"launch_id":2})"},
      {"playtime", to_json(PlaytimeUpdatedPayload{"p1", 60, 3600}),
       R"({"profile_id":"p1","delta_seconds":60,"total_seconds":3600})"},
      {"last played", to_json(LastPlayedUpdatedPayload{"p1", 1700000000}),
       R"({"profile_id":"p1","last_played_at":1700000000})"},
      {"mrpack without counts", to_json(MrpackImportProgressPayload{{"x", {}, {}, {}}}),
       R"({"phase":"x","current":null,"total":null,"message":null})"},
      {"curseforge with counts",
       to_json(CurseforgeInstallProgressPayload{{"mods", 3, 10, "Загрузка"}}),
       R"({"phase":"mods","current":3,"total":10,"message":"Загрузка"})"},
      {"external import", to_json(ExternalImportProgressPayload{{"copy", 4294967295u, 0, {}}}),
       R"({"phase":"copy","current":4294967295,"total":0,"message":null})"},
      {"job waiting", to_json(JobWaitingPayload{"backup", "p1", "Ожидание: x", "backup-7"}),
       R"({"job":"backup","subject":"p1","waiting":"Ожидание: x","job_id":"backup-7"})"},
      {"job waiting over", to_json(JobWaitingPayload{"version-removal", "1.20.1", {}, {}}),
       R"({"job":"version-removal","subject":"1.20.1","waiting":null})"},
      {"bridge status with detail", to_json(LanBridgeStatusPayload{"s", "closed", "tcp eof"}),
       R"({"session_id":"s","state":"closed","detail":"tcp eof"})"},
      {"bridge status without detail", to_json(LanBridgeStatusPayload{"s", "stopped", {}}),
       R"({"session_id":"s","state":"stopped"})"},
      {"bridge data", to_json(LanBridgeDataPayload{"s", "aGk="}),
       R"({"session_id":"s","data_b64":"aGk="})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(c.json, c.expected);
  }
}

}  // namespace
