// Skin and cape fetching against the loopback skin services: the Mojang road and its render
// fallback, retries and their waits, the name lookups, Ely.by and OptiFine, and the commands'
// null answers with their diagnostic lines.
#include "services/skins/textures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

#include "fakes/held_reply.hpp"
#include "fakes/skins_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"
#include "infra/fill.hpp"
#include "services/skins/texture_answers.hpp"

namespace {

namespace skins = services::skins;
using fakes::Reply;
using std::chrono::milliseconds;

// The key form that the fake's paths are built from: 32 lower-case hex digits with no dashes. A
// request made with any other spelling of the UUID would miss the served profile.
constexpr const char* TEXTURES_UUID = "0123abcd456789abcdef0123456789ab";
// The same UUID with dashes, capitals and a space at each end, so a test that passes it in and
// finds the profile shows that all three were normalised away.
constexpr const char* TEXTURES_DASHED = " 0123ABCD-4567-89AB-CDEF-0123456789AB ";

// Takes the place of the pause between attempts. Each wait is noted and returns at once, so the
// retry tests run without sleeping and can compare the exact durations.
struct RecordedWaits {
  std::vector<milliseconds> waits;
  // The callback holds a pointer to this object, so the object must stay where it is until the
  // fetch using the callback has returned.
  skins::Wait wait() {
    return [this](milliseconds d) { waits.push_back(d); };
  }
};

// GoogleTest builds a new fixture for each test, so replies, request counts and waits start empty.
// Members are made in the order written and destroyed in reverse, so the isolated home is there
// before the fake server and outlives it.
class SkinTextures : public ::testing::Test {
 protected:
  fakes::IsolatedHome home;
  fakes::SkinsFake fake;
  RecordedWaits recorded;
  std::string skin = fakes::skin_png(64, 64, {200, 0, 0, 255}, {0, 0, 0, 0});
};

TEST(SkinUuidKey, CanonicalFormOrInvalid) {
  struct Case {
    const char* input;
    const char* key;  // null: invalid
  };
  const Case cases[] = {
      {TEXTURES_DASHED, TEXTURES_UUID},
      {TEXTURES_UUID, TEXTURES_UUID},
      {"0123abcd456789abcdef0123456789a", nullptr},    // 31 digits
      {"0123abcd456789abcdef0123456789abc", nullptr},  // 33 digits
      {"0123abcd456789abcdef0123456789ag", nullptr},
      {"abc", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto key = skins::normalize_mc_uuid_cache_key(c.input);
    // A null key chooses the error branch. Wrong length, a non-hex digit and plain short text all
    // give the same message, so callers cannot tell them apart by it.
    if (c.key)
      EXPECT_EQ(key.value(), c.key);
    else
      EXPECT_EQ(key.error(), "Invalid Minecraft UUID");
  }
}

// The UUID goes in with dashes and capitals, yet the profile is served under the canonical key
// alone, so success proves that the request path is built after normalising.
TEST_F(SkinTextures, MojangRoadUsesTheCanonicalUuidAndTheTexturesUrl) {
  fake.serve_player(TEXTURES_UUID, skin, std::string("cape-bytes"), true);
  auto map = skins::fetch_mc_textures_map(TEXTURES_DASHED, recorded.wait());
  ASSERT_TRUE(map) << map.error();
  // Stops the test here if either texture is absent, because the next lines dereference them.
  ASSERT_TRUE(map->skin && map->cape);
  EXPECT_EQ(map->skin->metadata->model, "slim");
  EXPECT_EQ(skins::get_mc_skin(TEXTURES_DASHED, recorded.wait()),
            "data:image/png;base64," + infra::base64::encode(skin));
  // Whatever a 2xx answer carries is the texture.
  EXPECT_EQ(skins::get_mc_cape(TEXTURES_UUID, recorded.wait()),
            "data:image/png;base64," + infra::base64::encode("cape-bytes"));
  // One profile request each for the map, the skin and the cape: 1 + 1 + 1 = 3. No profile is kept
  // between calls, and the two spellings of the UUID end up at one path.
  EXPECT_EQ(fake.server.count("GET", std::string("/session/minecraft/profile/") + TEXTURES_UUID),
            3u);
  // The render service is a fallback only, so it must not be asked while the Mojang road succeeds.
  EXPECT_EQ(fake.server.count("GET", std::string("/full/512/") + TEXTURES_UUID + ".png"), 0u);
  for (const auto& r : fake.server.requests()) EXPECT_EQ(r.header("User-Agent"), "Quarnel/1.0");
}

// Each body breaks the Mojang road at a different step: no skin in the textures, no properties at
// all, a property name in the wrong letter case, and a value that does not decode. The combined
// fetch must then answer with the render service's bytes in each case.
TEST_F(SkinTextures, MissingSkinOrBrokenProfileFallsBackToTheRenderService) {
  const std::string profile = std::string("/session/minecraft/profile/") + TEXTURES_UUID;
  const std::string render = std::string("/full/512/") + TEXTURES_UUID + ".png";
  fake.server.on_get(render, {Reply::ok("rendered")});
  struct Case {
    const char* name;
    std::string body;
    // Compared as a prefix, since the decoding failure goes on with a detail that the test does
    // not fix.
    std::string mojang_message;
  };
  const std::string no_skin = fakes::SkinsFake::textures_property(R"({"textures":{"CAPE":null}})");
  // The inner space matters. It makes the JSON 16 bytes long, one more than a multiple of three,
  // so its base64 form ends in padding that the "unpadded" case can cut off. At 15 bytes there
  // would be no '=' to find.
  const std::string unpadded = fakes::SkinsFake::textures_property(R"({"textures":{ }})");
  const Case cases[] = {
      {"no SKIN", R"({"properties":[{"name":"textures","value":")" + no_skin + R"("}]})",
       "Mojang profile has no skin texture"},
      {"no properties", "{}", "Mojang profile has no textures"},
      {"other case", R"({"properties":[{"name":"Textures","value":"e30="}]})",
       "Mojang profile has no textures"},
      {"unpadded",
       R"({"properties":[{"name":"textures","value":")" + unpadded.substr(0, unpadded.find('=')) +
           R"("}]})",
       "Failed to decode Mojang textures: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.server.on_get(profile, {Reply::ok(c.body)});
    // The Mojang step is called alone first, to see its own error. The combined fetch below hides
    // that error behind the rendered picture and shows it only in the diagnostic line.
    auto mojang = skins::fetch_mc_skin_png_mojang(TEXTURES_UUID, recorded.wait());
    ASSERT_FALSE(mojang);
    EXPECT_TRUE(mojang.error().starts_with(c.mojang_message)) << mojang.error();
    // Capturing starts after the direct call, so the line examined comes from the combined fetch.
    testing::internal::CaptureStderr();
    auto bytes = skins::fetch_mc_skin_png(TEXTURES_UUID, recorded.wait());
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytes.value(), "rendered");
    EXPECT_NE(line.find("[skin] Mojang skin fetch failed for '" + std::string(TEXTURES_UUID) +
                        "': " + c.mojang_message),
              std::string::npos)
        << line;
    // The line gives the fallback's host without its port: the newline follows the address
    // directly.
    EXPECT_NE(line.find("; trying 127.0.0.1\n"), std::string::npos) << line;
  }
}

// The session server's profile is bounded as a player's profile, not as a picture.
TEST_F(SkinTextures, APlayerProfileIsReadUpToItsBound) {
  const std::string path = std::string("/session/minecraft/profile/") + TEXTURES_UUID;
  const std::uint64_t bound = infra::body_bounds::MAX_PLAYER_PROFILE_BYTES;
  std::string profile = "{}";
  // JSON allows white space after the value, so the padding brings the body to exactly the bound
  // without changing what it parses to.
  profile.resize(bound, ' ');
  fake.server.on_get(path, {Reply::ok(profile)});
  auto at = skins::fetch_mc_textures_map(TEXTURES_UUID, recorded.wait());
  // This error arises only after parsing, when the empty object turns out to have no textures, so
  // it proves that a body of exactly the bound is accepted.
  EXPECT_EQ(at.error(), "Mojang profile has no textures") << "read whole and parsed";
  // One byte past the bound. The JSON is still valid, so only the size can cause the refusal, and
  // the message changes from a missing texture to a failed read.
  profile.push_back(' ');
  fake.server.on_get(path, {Reply::ok(profile)});
  auto past = skins::fetch_mc_textures_map(TEXTURES_UUID, recorded.wait());
  EXPECT_EQ(past.error(),
            "Failed to read Mojang profile body: Ответ " + fake.server.url(path) + " больше 1 МиБ");
}

// No wait is passed because no attempt should be made. The last character, 'g', is not a hex
// digit, though the length of 32 is right.
TEST_F(SkinTextures, InvalidUuidSendsNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(skins::get_mc_skin("0123abcd456789abcdef0123456789ag"), std::nullopt);
  const std::string lines = testing::internal::GetCapturedStderr();
  // The bad UUID fails the Mojang step first, which still announces the fallback. The command's
  // own line then follows with the same reason, and the answer is null.
  EXPECT_NE(lines.find("Invalid Minecraft UUID; trying"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[skin] failed to fetch Mojang skin for "
                       "'0123abcd456789abcdef0123456789ag': Invalid Minecraft UUID\n"),
            std::string::npos)
      << lines;
  // Neither the session server nor the render service may see a malformed UUID.
  EXPECT_TRUE(fake.server.requests().empty());
}

TEST_F(SkinTextures, RetriesOnlyOverloadAnswersWithGrowingWaits) {
  const std::string url = fake.server.url("/tex.png");
  // One reply is registered but three requests are expected: the fake goes on giving its last
  // reply.
  fake.server.on_get("/tex.png", {Reply::status_only(503)});
  auto busy = skins::download_texture_png(url, "texture", recorded.wait());
  EXPECT_EQ(busy.error(), "Mojang texture bad response: HTTP 503 Service Unavailable");
  EXPECT_EQ(fake.server.count("GET", "/tex.png"), 3u);
  // Three attempts have two gaps, so the waits are 450 ms and then 900 ms, with none after the
  // last failure.
  EXPECT_EQ(recorded.waits, (std::vector<milliseconds>{milliseconds(450), milliseconds(900)}));

  fake.server.on_get("/broken.png", {Reply::status_only(500)});
  auto broken =
      skins::download_texture_png(fake.server.url("/broken.png"), "skin", recorded.wait());
  // A 500 is final at the first attempt, unlike the 503 above, so being a 5xx status is not enough
  // for a retry.
  EXPECT_EQ(broken.error(), "Mojang skin bad response: HTTP 500 Internal Server Error");
  EXPECT_EQ(fake.server.count("GET", "/broken.png"), 1u);

  fake.server.on_get("/gone.png", {Reply::status_only(404)});
  auto gone = skins::download_texture_png(fake.server.url("/gone.png"), "skin", recorded.wait());
  // A 404 is worded as "unavailable", while the 500 and 503 above are a "bad response".
  EXPECT_EQ(gone.error(), "Mojang skin unavailable: HTTP 404 Not Found");
  EXPECT_EQ(fake.server.count("GET", "/gone.png"), 1u);

  // Replies are given in order: the 429 costs one retry, and the second attempt brings the bytes.
  fake.server.on_get("/late.png", {Reply::status_only(429), Reply::ok("png")});
  EXPECT_EQ(
      skins::download_texture_png(fake.server.url("/late.png"), "cape", recorded.wait()).value(),
      "png");

  // The list still holds the waits of the 503 and 429 cases, which would spoil the count below.
  recorded.waits.clear();
  // Nothing is expected to listen on this port, so the connection itself fails. That is retried
  // like an overload answer: three attempts, two waits.
  auto unreachable =
      skins::download_texture_png("http://127.0.0.1:1/x.png", "cape", recorded.wait());
  EXPECT_TRUE(unreachable.error().starts_with("Mojang cape request failed: "))
      << unreachable.error();
  EXPECT_EQ(recorded.waits.size(), 2u);
  // The last argument is the number of attempts. With 0 there is no failure to quote, so the
  // message ends after "request failed" with no colon or cause.
  EXPECT_EQ(skins::http_get_bytes_with_retries(url, infra::body_bounds::Whole::player_profile,
                                               "Mojang profile", 0)
                .error(),
            "Mojang profile request failed");
}

TEST_F(SkinTextures, NameLookupFallsBackToTheLegacyApiWithTheEncodedName) {
  // Only the legacy path gets a reply, so the first lookup meets the fake's 404 and moves on. The
  // empty list means that no such player exists.
  fake.server.on_get("/users/profiles/minecraft/Ghost", {Reply::ok("[]")});
  testing::internal::CaptureStderr();
  // The spaces around the name are trimmed before the lookup, and so both lines below name
  // 'Ghost'.
  EXPECT_EQ(skins::get_mc_skin_by_username(" Ghost ", recorded.wait()), std::nullopt);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[skin] Mojang services username lookup failed for 'Ghost': Mojang "
                       "username lookup unavailable: HTTP 404 Not Found; trying legacy API\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("[skin] failed to resolve Mojang username 'Ghost': Player 'Ghost' was not "
                       "found\n"),
            std::string::npos)
      << lines;

  // Neither lookup knows this one; both see it percent-encoded, letter case kept.
  const std::string encoded = "Ab%20c%2F%23%3F%C3%A9";
  // A bare '/', '#' or '?' would change the meaning of the URL, so they must become %2F, %23 and
  // %3F. The two UTF-8 bytes at the end are encoded one by one, as %C3%A9, while the error message
  // keeps the name as typed.
  auto missing = skins::resolve_mc_uuid_by_username("Ab c/#?\xC3\xA9", recorded.wait());
  EXPECT_EQ(missing.error(), "Player 'Ab c/#?\xC3\xA9' was not found");
  const auto seen = fake.server.requests();
  // The log covers the whole test: entries 0 and 1 belong to 'Ghost', 2 and 3 to this name. The
  // assertion also guards the indexing below.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].target, "/minecraft/profile/lookup/name/" + encoded);
  EXPECT_EQ(seen[3].target, "/users/profiles/minecraft/" + encoded);

  // A 2xx answer without an id is a parse failure, not an unknown player. It ends the lookup, so
  // the legacy API is not asked.
  fake.server.on_get("/minecraft/profile/lookup/name/Steve", {Reply::ok(R"({"name":"Steve"})")});
  auto unreadable = skins::resolve_mc_uuid_by_username("Steve", recorded.wait());
  EXPECT_TRUE(unreadable.error().starts_with("Failed to parse Mojang username lookup: "))
      << unreadable.error();
  EXPECT_EQ(fake.server.count("GET", "/users/profiles/minecraft/Steve"), 0u);

  // The id arrives with dashes and capitals while the profile is served under the canonical key,
  // so the skin is found only if the looked-up id is normalised too.
  fake.server.on_get("/minecraft/profile/lookup/name/Alex",
                     {Reply::ok(R"({"id":"0123ABCD-4567-89AB-CDEF-0123456789AB","name":"Alex"})")});
  fake.serve_player(TEXTURES_UUID, skin);
  EXPECT_EQ(skins::get_mc_skin_by_username("Alex", recorded.wait()),
            "data:image/png;base64," + infra::base64::encode(skin));
}

// A name no service knows is "not found" however the legacy API says so; a lookup the services
// turned away for too many requests never learned that, and says to try again later.
TEST_F(SkinTextures, AnUnknownNameIsNotFoundAndATurnedAwayLookupSaysToWait) {
  const Reply busy = Reply::status_only(429);
  // The pairs cover a 429 from either side. "Busier" shows why the first one must be remembered:
  // the legacy 204 alone would read as "not found", yet the services never gave a real answer.
  const struct {
    const char* name;
    Reply services, legacy;
    std::string_view message;
  } cases[] = {
      {"Nobody", Reply::status_only(404), Reply::status_only(204), skins::PLAYER_NOT_FOUND},
      {"Busy", busy, Reply::ok("[]"), skins::TOO_MANY_LOOKUPS},
      {"Busier", busy, Reply::status_only(204), skins::TOO_MANY_LOOKUPS},
      {"Legacy", Reply::status_only(404), busy, skins::TOO_MANY_LOOKUPS},
  };
  // Captured only to keep the diagnostic lines out of the test output; the text is not examined.
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.server.on_get(std::string("/minecraft/profile/lookup/name/") + c.name, {c.services});
    fake.server.on_get(std::string("/users/profiles/minecraft/") + c.name, {c.legacy});
    // The 429 replies lead to retries, which the recorded waits let pass without delay.
    EXPECT_EQ(skins::resolve_mc_uuid_by_username(c.name, recorded.wait()).error(),
              infra::fill(c.message, c.name));
  }
  testing::internal::GetCapturedStderr();
}

// Each attempt of a fetch ends within its limit, so a silent texture server ends the fetch.
TEST_F(SkinTextures, ASilentServerEndsEachAttemptWithinItsLimit) {
  fakes::HeldReply silent(fake.server, "/silent.png", Reply::ok("late"));
  // Two attempts of at most 200 ms each, with the wait between them only recorded, so a server
  // that never answers holds the test for well under a second.
  auto got = skins::http_get_bytes_with_retries(fake.server.url("/silent.png"),
                                                infra::body_bounds::Whole::picture, "Mojang skin",
                                                2, recorded.wait(), std::chrono::milliseconds(200));
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().starts_with("Mojang skin request failed: ")) << got.error();
  // The one wait shows that running out of time counts as a failure worth retrying: two attempts,
  // one gap.
  EXPECT_EQ(recorded.waits.size(), 1u);
}

// The legacy API answers the one player it found as an object; a list is still read.
TEST_F(SkinTextures, TheLegacyLookupReadsItsOnePlayerOrAList) {
  // "Listed" has an id of four digits that comes back as it stands, so the lookup itself does not
  // check the UUID's form. "Odd" has no id, and that is a parse failure.
  const struct {
    const char* name;
    const char* body;
    const char* answer;  // the id, or the start of the message
  } cases[] = {
      {"Notch", R"({"id":"0123abcd456789abcdef0123456789ab","name":"Notch"})",
       "0123abcd456789abcdef0123456789ab"},
      {"Listed", R"( [{"id":"ffff","name":"Listed"}])", "ffff"},
      {"Odd", R"({"name":"Odd"})", "Failed to parse Mojang legacy username lookup: "},
  };
  testing::internal::CaptureStderr();
  // The services path is left without a reply for these names, so each lookup gets its 404 there
  // and goes on to the legacy API.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.server.on_get(std::string("/users/profiles/minecraft/") + c.name, {Reply::ok(c.body)});
    auto id = skins::resolve_mc_uuid_by_username(c.name, recorded.wait());
    // One field serves both outcomes, and a case that takes the wrong branch fails there, since an
    // id is no message and a message is no id.
    if (id)
      EXPECT_EQ(*id, c.answer);
    else
      EXPECT_TRUE(id.error().starts_with(c.answer)) << id.error();
  }
  fake.serve_player(TEXTURES_UUID, skin);
  // Runs the whole chain with the legacy answer: name to id, id to profile, profile to skin.
  EXPECT_EQ(skins::get_mc_skin_by_username("Notch", recorded.wait()),
            "data:image/png;base64," + infra::base64::encode(skin));
  testing::internal::GetCapturedStderr();
}

TEST_F(SkinTextures, ElyAndOptifineTakeOneAttemptEach) {
  // The reply is registered under the plain name, though the request arrives with %20 as the last
  // line shows, so the fake matches on the decoded path.
  fake.server.on_get("/skins/Some One.png", {Reply::ok("ely-skin")});
  fake.server.on_get("/cloaks/Nobody.png", {Reply::status_only(404)});
  // A 503 is retried on the Mojang road. Here it must end the fetch after a single request, which
  // the count below checks.
  fake.server.on_get("/capes/Busy.png", {Reply::status_only(503)});
  EXPECT_EQ(skins::get_ely_skin(" Some One "),
            "data:image/png;base64," + infra::base64::encode("ely-skin"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(skins::get_ely_cape("Nobody"), std::nullopt);
  EXPECT_EQ(skins::get_optifine_cape("Busy"), std::nullopt);
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("[cape] failed to fetch Ely cape for 'Nobody': Ely cloaks unavailable: "
                       "HTTP 404 Not Found\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("[cape] failed to fetch OptiFine cape for 'Busy': OptiFine cape bad "
                       "response: HTTP 503 Service Unavailable\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(fake.server.count("GET", "/capes/Busy.png"), 1u);
  for (const auto& r : fake.server.requests()) EXPECT_EQ(r.header("User-Agent"), "quarnelapp/2.0");
  EXPECT_EQ(fake.server.requests().front().target, "/skins/Some%20One.png");
}

// Blank input is turned away before the UUID check, so " \t" gives null silently, while a
// malformed UUID leaves lines on stderr.
TEST_F(SkinTextures, BlankArgumentsAnswerNullWithoutARequestOrALine) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(skins::get_ely_skin("  "), std::nullopt);
  EXPECT_EQ(skins::get_mc_skin(" \t"), std::nullopt);
  EXPECT_EQ(skins::get_mc_skin_by_username(""), std::nullopt);
  EXPECT_EQ(skins::get_mc_texture_data_url(" "), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fake.server.requests().empty());
}

}  // namespace
