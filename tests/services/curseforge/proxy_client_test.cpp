// The one CurseForge request routine against the loopback proxy: its URL, headers, messages and
// the strict records.
#include "services/curseforge/proxy_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/temp_dir.hpp"
#include "services/curseforge/api_records.hpp"

namespace {

namespace cf = services::curseforge;
using fakes::CurseforgeProxyFake;
using fakes::Reply;

// Holds just the fields a mod record cannot do without. The records test cuts off its closing
// brace to append further fields, so the text must end with that brace.
constexpr const char* CF_PROXY_BARE_MOD =
    R"({"id":1,"slug":"s","name":"n","summary":"x","downloadCount":3,"classId":6,"authors":[]})";

// Each path gives one kind of bad answer, and the exact user-facing text is compared. An error
// status is reported with its phrase and any body text, while a 200 whose body is not the expected
// record gives the one decode message, whether it is blank, null, HTML or JSON followed by more
// text.
TEST(CurseforgeProxyClient, MessagesForEachKindOfFailure) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  fake.answer_status("/empty404", 404);
  // The line break and the trailing blank check that the body is flattened to one line: the
  // message ends in "upstream broke down".
  fake.answer_status("/words500", 500, "upstream\nbroke down ");
  fake.answer_status("/teapot", 299 + 300);  // a code without a standard phrase
  fake.answer_status("/blank200", 200);
  fake.answer_status("/null200", 200, "null");
  fake.answer_status("/html200", 200, "<html>oops</html>");
  fake.answer_status("/trailing200", 200, R"({"data":"x"} x)");
  fake.server.on_get(std::string(CurseforgeProxyFake::PROXY) + "/broken",
                     {Reply::short_body(R"({"data":"xxxxxxxx"})", 4)});
  const std::string decode = "Ошибка разбора ответа CurseForge API: error decoding response body";
  const struct {
    const char* path;
    std::string message;
  } cases[] = {
      {"/empty404", "CurseForge API вернул ошибку 404 Not Found"},
      {"/words500", "CurseForge API вернул ошибку 500 Internal Server Error: upstream broke down"},
      {"/teapot", "CurseForge API вернул ошибку 599 <unknown status code>"},
      {"/blank200", decode},
      {"/null200", decode},
      {"/html200", decode},
      {"/trailing200", decode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto answer = cf::cf_get_json<cf::CfApiResponse<std::string>>(c.path);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.message);
  }
  // Kept out of the table because only the start of this message is fixed; the rest comes from the
  // HTTP client.
  auto broken = cf::cf_get_json<cf::CfApiResponse<std::string>>("/broken");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Ошибка разбора ответа CurseForge API: "))
      << broken.error();
  EXPECT_NE(broken.error(), decode) << "a body that broke off carries the client's text";

  for (const auto& request : fake.proxy_requests()) {
    EXPECT_EQ(request.header("accept"), "application/json");
    EXPECT_EQ(request.header("authorization"), "");
    EXPECT_EQ(request.header("x-api-key"), "");
  }
  EXPECT_EQ(fake.proxy_targets().front(), "/empty404") << "no doubled slash after the base";

  // Runs last, since from here on requests no longer go to the fake. Nothing is expected to listen
  // on port 1, so the connection itself fails and the message speaks of the request, not of the
  // answer.
  setenv("PLATFORM_API_BASE_URL", "http://127.0.0.1:1", 1);
  auto unreachable = cf::cf_get_json<cf::CfApiResponse<std::string>>("/x");
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().starts_with("Ошибка запроса CurseForge API: "))
      << unreachable.error();
}

TEST(CurseforgeProxyClient, AnAnswerPastItsBoundIsRefusedAsItArrives) {
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  // The reply is 2 GiB and declares no length, so the 64 MiB bound can only be noticed by counting
  // bytes as they come in.
  fake.server.on_get(std::string(CurseforgeProxyFake::PROXY) + "/huge",
                     {Reply::generated(2 * fakes::GiB, Reply::Length::unknown, "{\"data\":\"")});
  // Measuring starts after the fake is set up, so the growth covers the request. Holding the whole
  // reply before checking its size would break the limit below.
  const fakes::PeakMemory peak;
  auto answer = cf::cf_get_body("/huge");
  RecordProperty("peak_mib", std::to_string(peak.growth() / fakes::MiB));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Ответ CurseForge API больше 64 МиБ");
  EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
}

TEST(CurseforgeRecords, StrictWhereRequiredAndDefaultedWhereAbsent) {
  auto bare = ::json::read<cf::CfMod>(CF_PROXY_BARE_MOD);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->description, "");
  EXPECT_FALSE(bare->logo);
  EXPECT_FALSE(bare->links);
  EXPECT_TRUE(bare->categories.empty());

  // The length is cut by one to drop the closing brace; each case below adds its own fields and
  // closes the object again.
  const std::string base(CF_PROXY_BARE_MOD, std::string_view(CF_PROXY_BARE_MOD).size() - 1);
  // Null is fine for the optional logo and links, an unknown key such as gameId is ignored, and a
  // category may lack its slug.
  for (const std::string& accepted :
       {base + R"(,"logo":null,"links":null,"gameId":432})",
        base + R"(,"categories":[{"id":2,"name":"c","iconUrl":null,"classId":null}]})"}) {
    SCOPED_TRACE(accepted);
    EXPECT_TRUE(::json::read<cf::CfMod>(accepted));
  }
  // Absent and null are different things here: a missing description reads as empty, but a null
  // one is refused, as is a null slug. The other cases are a fractional count, a negative count, a
  // repeated id and a missing authors list.
  for (
      const std::string& refused :
      {base + R"(,"description":null})", base + R"(,"downloadCount":12.5})",
       std::string(
           R"({"id":1,"slug":"s","name":"n","summary":"x","downloadCount":-1,"classId":6,"authors":[]})"),
       base + R"(,"id":2})", base + R"(,"categories":[{"id":2,"name":"c","slug":null}]})",
       std::string(
           R"({"id":1,"slug":"s","name":"n","summary":"x","downloadCount":3,"classId":6})")}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(::json::read<cf::CfMod>(refused));
  }
  EXPECT_FALSE(::json::read<cf::CfSearchModsResponse>(R"({"data":[]})"));
  // The pagination object is required, as the line above shows, but its own fields are not: with
  // only index given, total_count reads as 0.
  auto page = ::json::read<cf::CfSearchModsResponse>(R"({"data":[],"pagination":{"index":4}})");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pagination.index, 4u);
  EXPECT_EQ(page->pagination.total_count, 0u);
}

}  // namespace
