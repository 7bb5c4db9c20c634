// Discord presence against a stand-in Discord listening on a Unix socket in a private runtime
// folder: the exact frames, the socket search, reconnection and clearing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "env/overlay.hpp"
#include "fakes/discord_ipc_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "services/rpc/discord/presence.hpp"

namespace {

namespace discord = services::rpc::discord;
using fakes::DiscordIpcFake;

// Runs the process-wide presence functions against a fake Discord socket and reads back the raw
// frames. An update looks for a socket, sends a handshake (op 0), then the activity (op 1);
// shutdown sends a null activity and a close frame (op 2). The connection and the session start
// outlive a single call, so the fixture resets both around each test. The fake numbers frames
// across all its connections, so the expected counts in a test add up from step to step.
class DiscordPresence : public ::testing::Test {
 protected:
  DiscordPresence() {
    // All four variables point at the private folder, so whichever of them the socket search
    // reads, a Discord running on the machine is not reached.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"})
      ::env::set(name, runtime.path().string(), ::env::Override::yes);
    ::env::set("DISCORD_APPLICATION_ID", " 123456789012345678 ", ::env::Override::yes);
    discord::reset_session_start_for_tests();
  }
  ~DiscordPresence() override {
    // The fake is a local of the test body and is gone by now; this drops the connection still
    // held, so the next test starts unconnected.
    discord::shutdown();
    ::env::reset_for_tests();
  }

  static nlohmann::json payload(const fakes::IpcFrame& frame) {
    return nlohmann::json::parse(frame.payload);
  }

  // As a member it exists before the constructor body reads its path, and the folder outlasts the
  // shutdown in the destructor body.
  fakes::TempDir runtime;
};

TEST_F(DiscordPresence, SendsTheHandshakeThenTheActivityAsDiscordFrames) {
  DiscordIpcFake discord_app(runtime.path(), 0);
  ::env::set("DISCORD_RPC_SMALL_IMAGE_KEY", "  mark  ", ::env::Override::yes);
  // The details lose their outer spaces and are cut from 200 to 128 characters; the blank state is
  // left out of the activity altogether.
  discord::discord_presence_update("  " + std::string(200, 'x') + "  ", std::string("   "),
                                   std::string("Settings"));
  const auto frames = discord_app.wait_frames(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].op, 0u);
  EXPECT_EQ(frames[0].payload, R"({"client_id":"123456789012345678","v":1})");
  EXPECT_EQ(frames[1].op, 1u);

  const auto sent = payload(frames[1]);
  EXPECT_EQ(sent["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(sent["args"]["pid"], ::getpid());
  EXPECT_EQ(sent["nonce"].get<std::string>().size(), 36u);
  // In the text form of a UUID, 8 digits, a dash, 4 digits and a dash come first, so index 14
  // holds the version digit: 4 for a random one.
  EXPECT_EQ(sent["nonce"].get<std::string>()[14], '4');
  const auto& activity = sent["args"]["activity"];
  EXPECT_EQ(activity["details"], std::string(128, 'x'));
  EXPECT_FALSE(activity.contains("state"));
  EXPECT_EQ(activity["assets"], nlohmann::json::parse(
                                    R"({"large_image":"launcher","large_text":"Quarnel",
                                        "small_image":"mark","small_text":"Quarnel"})"));
  EXPECT_EQ(activity["buttons"][0]["label"], "Telegram");
  EXPECT_EQ(activity["buttons"][1]["label"], "Site");
  EXPECT_EQ(activity["timestamps"]["start"], discord::session_start_ms());
  // Keys in ascending order, compact: the bytes as Discord's own clients send them.
  const std::string text = frames[1].payload;
  EXPECT_LT(text.find("\"args\""), text.find("\"cmd\""));
  EXPECT_LT(text.find("\"assets\""), text.find("\"buttons\""));
  // This works because no value sent here contains a space; a state such as "In menu" would make
  // it fail.
  EXPECT_EQ(text.find(' '), std::string::npos);
}

TEST_F(DiscordPresence, FieldsAndScreensFollowTheirRules) {
  EXPECT_EQ(discord::truncate_discord_field("  " + std::string(130, 'a') + " "),
            std::string(128, 'a'));
  std::string cyrillic;
  for (int i = 0; i < 130; ++i) cyrillic += "ж";
  // The limit counts characters, not bytes: 130 letters of two bytes each come down to 128
  // letters, 256 bytes.
  EXPECT_EQ(discord::truncate_discord_field(cyrillic).size(), 128u * 2);
  EXPECT_EQ(discord::screen_key_of(std::nullopt), "play");
  // A missing screen and a blank one both fall back to "play".
  EXPECT_EQ(discord::screen_key_of(std::string("  ")), "play");
  EXPECT_EQ(discord::screen_key_of(std::string(" mods ")), "mods");
  EXPECT_EQ(discord::screen_key_of(std::string("Settings")), "launcher");
  const auto activity = discord::make_activity("d", std::string("In menu"), "rooms");
  EXPECT_EQ(activity["state"], "In menu");
  // With no small image key set in the environment the image is "logo"; the frame test above sets
  // one and gets "mark".
  EXPECT_EQ(activity["assets"]["small_image"], "logo");
}

TEST_F(DiscordPresence, PassesOverAStaleSocketAndSkipsALongOrBrokenHandshakeReply) {
  // Index 0 has a socket file nobody listens on, so the search has to go on to index 1.
  fakes::make_stale_socket(runtime.path() / "discord-ipc-0");
  DiscordIpcFake discord_app(runtime.path(), 1);
  // The frame itself is well formed, but its payload is 71,680 bytes long.
  discord_app.set_handshake_reply(DiscordIpcFake::frame_bytes(1, std::string(70 * 1024, ' ')));
  discord::discord_presence_update("first", std::nullopt, std::nullopt);
  // Refused: the handshake is the only frame and no connection is kept.
  EXPECT_EQ(discord_app.wait_frames(1).size(), 1u);

  // Here the length is fine and the JSON is broken.
  discord_app.set_handshake_reply(DiscordIpcFake::frame_bytes(1, "{not json"));
  discord::discord_presence_update("second", std::nullopt, std::nullopt);
  EXPECT_EQ(discord_app.wait_frames(2).size(), 2u);

  discord_app.set_handshake_reply(DiscordIpcFake::ready_reply());
  discord::discord_presence_update("third", std::nullopt, std::nullopt);
  const auto frames = discord_app.wait_frames(4);
  // Two refused handshakes, then one accepted and its activity: 1 + 1 + 2 frames.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3].op, 1u);
  EXPECT_EQ(payload(frames[3])["args"]["activity"]["details"], "third");
}

TEST_F(DiscordPresence, ReconnectsAfterDiscordDropsTheConnectionAndKeepsTheStartTime) {
  DiscordIpcFake discord_app(runtime.path(), 0);
  discord::discord_presence_update("one", std::nullopt, std::nullopt);
  ASSERT_EQ(discord_app.wait_frames(2).size(), 2u);
  const auto start = payload(discord_app.frames()[1])["args"]["activity"]["timestamps"]["start"];
  discord_app.close_connections();
  // The first send after the drop may still be taken by the kernel; within two updates the
  // broken connection shows and the update reconnects.
  for (int i = 0; i < 3 && discord_app.frames().back().connection == 1; ++i)
    discord::discord_presence_update("two", std::nullopt, std::nullopt);
  const auto frames = discord_app.wait_frames(4);
  // At least four, since the loop may send another update before the fake has recorded the new
  // connection.
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[2].op, 0u);
  EXPECT_EQ(frames[2].connection, 2);
  EXPECT_EQ(payload(frames[3])["args"]["activity"]["details"], "two");
  // The start time belongs to the session, not to the connection, so the elapsed time shown does
  // not restart at a reconnect.
  EXPECT_EQ(payload(frames[3])["args"]["activity"]["timestamps"]["start"], start);
}

TEST_F(DiscordPresence, ClearSendsANullActivityThenCloses) {
  discord::shutdown();  // never connected: nothing happens
  DiscordIpcFake discord_app(runtime.path(), 0);
  discord::discord_presence_update("shown", std::nullopt, std::nullopt);
  ASSERT_EQ(discord_app.wait_frames(2).size(), 2u);
  discord::shutdown();
  const auto frames = discord_app.wait_frames(4);
  ASSERT_EQ(frames.size(), 4u);
  // The null activity has to go out before the close frame, while the connection still carries
  // commands.
  EXPECT_TRUE(payload(frames[2])["args"]["activity"].is_null());
  EXPECT_EQ(payload(frames[2])["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(frames[3].op, 2u);
  EXPECT_EQ(frames[3].payload, "{}");

  // A blank application id switches updates off.
  ::env::set("DISCORD_APPLICATION_ID", "  ", ::env::Override::yes);
  discord::discord_presence_update("hidden", std::nullopt, std::nullopt);
  EXPECT_EQ(discord_app.frames().size(), 4u);
}

}  // namespace
