/*
 * Keeps one socket to the local Discord client and sends activity frames through it. An update
 * prepares its texts first, then takes the client lock, connects if the slot is empty, and after a
 * failed send closes, reconnects and sends once more. The lock is held from the look at the slot
 * to the last send, so an update and a shutdown cannot mix their frames. Building an activity
 * takes the session start lock inside the client lock, so code holding the session start lock must
 * not ask for the client lock.
 */
#include "services/rpc/discord/presence.hpp"

#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "env/overlay.hpp"
#include "infra/discord_ipc.hpp"
#include "infra/text.hpp"
#include "infra/unique_fd.hpp"
#include "infra/utf8.hpp"
#include "services/rpc/discord/build_settings.hpp"

namespace services::rpc::discord {

namespace ipc = infra::discord_ipc;

namespace {

// A socket whose handshake was answered, with the application id that the handshake named.
struct Connection {
  std::string application_id;
  infra::UniqueFd socket;
};

std::mutex& client_mutex() {
  static std::mutex mutex;
  return mutex;
}

// CLIENT: the one open connection, guarded by client_mutex().
std::optional<Connection>& client_slot() {
  static std::optional<Connection> slot;
  return slot;
}

// Separate from the client lock because session_start_ms runs while an update holds that one, and
// a thread must not lock the same std::mutex twice.
std::mutex& session_start_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Empty until session_start_ms first runs; read and written under session_start_mutex().
std::optional<std::int64_t>& session_start_slot() {
  static std::optional<std::int64_t> start;
  return start;
}

// A missing variable and one that is not valid UTF-8 both give none, while one holding only blanks
// gives an empty string. The update relies on the difference: an unset application id means the
// default, a blank one means no presence. The UTF-8 check matters because the values go into JSON,
// whose dump() throws on invalid text.
std::optional<std::string> env_trimmed(std::string_view name) {
  auto value = ::env::get(name);
  if (!value || !infra::utf8::is_valid(*value)) return std::nullopt;
  return std::string(infra::text::trim(*value));
}

// Sixteen bytes written as a version 4 UUID, in groups of 8-4-4-4-12 hex digits.
std::string random_nonce() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    // Without random bytes the clock's eight bytes fill the array twice, lowest byte first. That
    // serves to tell frames apart, not to be unpredictable.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<unsigned char>(now >> (i % 8 * 8));
  }
  // The version and variant bits of the UUID: 0xab in byte 6 becomes 0x4b, and 0xff in byte 8
  // becomes 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string out;
  char hex[3];
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    std::snprintf(hex, sizeof hex, "%02x", b[i]);
    out += hex;
  }
  return out;
}

// The command text for this process, with a new nonce on each call. A null activity, as shutdown
// passes, clears what Discord shows.
std::string activity_frame(const nlohmann::json& activity) {
  nlohmann::json args = {{"activity", activity}, {"pid", static_cast<std::int64_t>(::getpid())}};
  return nlohmann::json{{"args", args}, {"cmd", "SET_ACTIVITY"}, {"nonce", random_nonce()}}.dump();
}

// For a connection that is going anyway: a failed send changes nothing.
void send_before_closing(const Connection& connection, std::uint32_t op, std::string_view payload) {
  if (auto sent = ipc::send_frame(connection.socket.get(), op, payload); !sent) return;
}

// Says goodbye with a close frame, then ends both directions of the socket. The descriptor stays
// in the Connection, so the caller drops that afterwards.
void close_connection(Connection& connection) {
  send_before_closing(connection, ipc::OP_CLOSE, "{}");
  ::shutdown(connection.socket.get(), SHUT_RDWR);
}

// The folders where the client's socket may lie, the runtime folder first and the temporary ones
// after it. Unset and empty variables are left out, so the list can be empty.
std::vector<std::filesystem::path> socket_folders() {
  std::vector<std::filesystem::path> folders;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"})
    if (auto value = ::env::get(name); value && !value->empty()) folders.emplace_back(*value);
  return folders;
}

// Connects, sends the handshake and waits for one reply before the slot is touched, so a failure
// at any of these steps leaves the slot as it was. The caller holds the client lock.
bool connect_client(std::optional<Connection>& slot, const std::string& application_id) {
  auto socket = ipc::connect_first(socket_folders());
  if (!socket) return false;
  const std::string handshake = nlohmann::json{{"client_id", application_id}, {"v", 1}}.dump();
  if (!ipc::send_frame(socket->get(), ipc::OP_HANDSHAKE, handshake)) return false;
  // The reply has to be UTF-8 and well-formed JSON; what it says is not looked at.
  const auto reply = ipc::read_frame(socket->get());
  if (!reply || !infra::utf8::is_valid(reply->payload) || !nlohmann::json::accept(reply->payload))
    return false;
  if (slot) close_connection(*slot);
  slot = Connection{application_id, std::move(*socket)};
  return true;
}

bool send_activity(Connection& connection, const nlohmann::json& activity) {
  return ipc::send_frame(connection.socket.get(), ipc::OP_FRAME, activity_frame(activity))
      .has_value();
}

}  // namespace

// Trimming comes first, so outer blanks do not use up the 128 characters. Cutting by code points
// keeps the UTF-8 whole: 130 two-byte letters become 128 letters in 256 bytes.
std::string truncate_discord_field(std::string_view text) {
  const std::u32string points = infra::utf8::code_points(infra::text::trim(text));
  std::string out;
  for (std::size_t i = 0; i < points.size() && i < 128; ++i) infra::utf8::append(out, points[i]);
  return out;
}

// The comparison is exact after trimming: " mods " gives "mods", but "Mods" gives "launcher".
std::string screen_key_of(const std::optional<std::string>& tab) {
  const std::string key = tab ? std::string(infra::text::trim(*tab)) : std::string();
  if (key.empty()) return "play";
  for (const char* known : {"play", "mods", "modpacks", "settings", "accounts", "friends", "rooms"})
    if (key == known) return key;
  return "launcher";
}

// The first call fixes the time and later calls repeat it, so the elapsed time Discord shows does
// not restart when the page changes.
std::int64_t session_start_ms() {
  std::lock_guard lock(session_start_mutex());
  auto& start = session_start_slot();
  if (!start) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 would give a negative count, which is sent as 0.
    start = ms < 0 ? 0 : static_cast<std::int64_t>(ms);
  }
  return *start;
}

void reset_session_start_for_tests() {
  std::lock_guard lock(session_start_mutex());
  session_start_slot().reset();
}

nlohmann::json make_activity(const std::string& details, const std::optional<std::string>& state,
                             std::string_view screen_key) {
  // Unset and blank both end up as the default picture.
  std::string small = env_trimmed("DISCORD_RPC_SMALL_IMAGE_KEY").value_or("");
  if (small.empty()) small = "logo";
  nlohmann::json activity = {
      {"assets",
       {{"large_image", screen_key},
        {"large_text", "Quarnel"},
        {"small_image", small},
        {"small_text", "Quarnel"}}},
      {"buttons", nlohmann::json::array({{{"label", "Telegram"}, {"url", TELEGRAM_URL}},
                                         {{"label", "Site"}, {"url", SITE_URL}}})},
      {"details", details},
      {"timestamps", {{"start", session_start_ms()}}},
  };
  // A blank state is left out of the object instead of being sent as an empty string. The length
  // is not cut here: discord_presence_update does that beforehand.
  if (state) {
    const std::string trimmed(infra::text::trim(*state));
    if (!trimmed.empty()) activity["state"] = trimmed;
  }
  return activity;
}

void discord_presence_update(std::string_view details, const std::optional<std::string>& state,
                             const std::optional<std::string>& tab) {
  const std::string application_id =
      env_trimmed("DISCORD_APPLICATION_ID").value_or(std::string(DEFAULT_APPLICATION_ID));
  // Reached when DISCORD_APPLICATION_ID is set but blank, which switches the presence off.
  if (application_id.empty()) return;
  const std::string shown = truncate_discord_field(details);
  std::optional<std::string> state_shown;
  if (state) state_shown = truncate_discord_field(*state);
  if (state_shown && state_shown->empty()) state_shown.reset();
  const std::string key = screen_key_of(tab);

  std::lock_guard lock(client_mutex());
  auto& slot = client_slot();
  if (!slot && !connect_client(slot, application_id)) return;
  if (send_activity(*slot, make_activity(shown, state_shown, key))) return;
  // The failed connection is closed and dropped before the retry, so a failed reconnect leaves the
  // slot empty and the next update connects anew.
  close_connection(*slot);
  slot.reset();
  if (!connect_client(slot, application_id)) return;
  // A failure of this send keeps the connection: the next update finds it broken and reconnects.
  if (!send_activity(*slot, make_activity(shown, state_shown, key))) return;
}

void shutdown() {
  std::lock_guard lock(client_mutex());
  auto& slot = client_slot();
  if (!slot) return;
  // Taken out of the slot before the last frames go, so a later update finds it empty and opens a
  // new connection.
  Connection connection = std::move(*slot);
  slot.reset();
  // The clearing frame has to go before the close frame, while the connection still takes
  // commands.
  send_before_closing(connection, ipc::OP_FRAME, activity_frame(nullptr));
  close_connection(connection);
}

}  // namespace services::rpc::discord
