#include "platform/credential_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fakes/guarded_pipe.hpp"
#include "fakes/lock_waiters.hpp"
#include "fakes/other_process_lock.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace credentials = platform::credentials;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

class CredentialStore : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("QUARNEL_CREDENTIAL_STORE"); }
  fakes::IsolatedHome home;
  fs::path folder = home / "data/credentials";
};

TEST_F(CredentialStore, WithoutABusTheFileBackendIsChosenRecordedAndKeptPrivate) {
  auto store = credentials::open_store(folder);
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ((*store)->read("profile.json").value(), std::nullopt);  // nothing written yet
  EXPECT_FALSE(fs::exists(folder));

  ASSERT_TRUE((*store)->write("profile.json", "secret-one").has_value());
  ASSERT_TRUE((*store)->write("accounts.json", "secret-two").has_value());
  EXPECT_EQ(fakes::read_file(folder / "backend"), "file\n");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "credentials.json"), 0600u);

  // Loosened by someone else: the next read tightens both back.
  fs::permissions(folder / "credentials.json", fs::perms(0644));
  fs::permissions(folder, fs::perms(0755));
  auto again = credentials::open_store(folder);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->read("profile.json").value(), "secret-one");
  EXPECT_EQ((*again)->read("accounts.json").value(), "secret-two");
  EXPECT_EQ((*again)->read("other").value(), std::nullopt);
  EXPECT_EQ(mode_of(folder / "credentials.json"), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  // No temporary file is left beside it and its lock file.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"backend", "credentials.json", "credentials.lock"}));

  ASSERT_TRUE((*again)->remove("profile.json").has_value());
  ASSERT_TRUE((*again)->remove("never-written").has_value());
  EXPECT_EQ((*again)->read("profile.json").value(), std::nullopt);
  EXPECT_EQ((*again)->read("accounts.json").value(), "secret-two");
  EXPECT_EQ(mode_of(folder / "credentials.json"), 0600u);
}

// Another process changing the file (the command tool beside the window) holds its lock file: a
// change here waits for it and then reads what that process wrote, so neither change is lost.
TEST_F(CredentialStore, AChangeWaitsForAnotherProcessesChangeOfTheFile) {
  auto store = credentials::open_store(folder);
  ASSERT_TRUE(store.has_value()) << store.error();
  ASSERT_TRUE((*store)->write("profile.json", "one").has_value());
  auto other = credentials::open_store(folder);
  ASSERT_TRUE(other.has_value()) << other.error();

  const fs::path lock_file = folder / "credentials.lock";
  fakes::OtherProcessLock held(lock_file, fakes::OtherProcessLock::Kind::exclusive);
  ASSERT_TRUE(held.held()) << held.answer();
  std::expected<void, std::string> written;
  std::thread waiting([&] { written = (*store)->write("accounts.json", "two"); });
  const bool waited = fakes::someone_waits_for_lock_of(lock_file, std::chrono::seconds(30));
  // The other process's change lands meanwhile, as its own read-change-replace.
  const std::string before_release = fakes::read_file(folder / "credentials.json");
  fakes::write_file(folder / "credentials.json", R"({"profile.json": "one", "platform": "three"})");
  held.let_go();
  waiting.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(before_release.find("two"), std::string::npos);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ((*other)->read("accounts.json").value(), "two");
  EXPECT_EQ((*other)->read("platform").value(), "three");
}

// A change whose lock file cannot be had (here a folder in its place) fails naming it, where
// it once went on unguarded; a removal from a store never written takes no lock and makes
// nothing.
TEST_F(CredentialStore, AChangeWhoseLockCannotBeHadFailsWithItsMessage) {
  auto store = credentials::open_store(folder);
  ASSERT_TRUE(store.has_value()) << store.error();
  ASSERT_TRUE((*store)->remove("profile.json").has_value());
  EXPECT_FALSE(fs::exists(folder));

  ASSERT_TRUE((*store)->write("profile.json", "one").has_value());
  const fs::path lock_file = folder / "credentials.lock";
  fs::remove(lock_file);
  fs::create_directories(lock_file);
  const std::string refused = "Не удалось заблокировать хранилище учётных данных (" +
                              lock_file.string() + "): " + std::strerror(EISDIR);
  const auto written = (*store)->write("accounts.json", "two");
  EXPECT_EQ(written ? "written" : written.error(), refused);
  const auto removed = (*store)->remove("profile.json");
  EXPECT_EQ(removed ? "removed" : removed.error(), refused);
  EXPECT_EQ((*store)->read("profile.json").value(), "one");
  EXPECT_EQ((*store)->read("accounts.json").value(), std::nullopt);
}

TEST_F(CredentialStore, ARecordedOrChosenKeyringThatIsMissingIsAnErrorNotAQuietSwitch) {
  fakes::write_file(folder / "backend", "secret-service\n");
  auto recorded = credentials::open_store(folder);
  ASSERT_FALSE(recorded.has_value());
  // Said by the keyring module itself: it was found beside the executable and loaded.
  EXPECT_EQ(recorded.error(), "Secret Service: no session bus (DBUS_SESSION_BUS_ADDRESS is unset)");

  fs::remove(folder / "backend");
  setenv("QUARNEL_CREDENTIAL_STORE", "secret-service", 1);
  EXPECT_FALSE(credentials::open_store(folder).has_value());
  setenv("QUARNEL_CREDENTIAL_STORE", "keychain", 1);
  EXPECT_EQ(credentials::open_store(folder).error(),
            "Неизвестное хранилище учётных данных: keychain");

  // An explicit file choice over a recorded keyring is taken and recorded at the next write,
  // the keyring noted as left behind.
  fakes::write_file(folder / "backend", "secret-service\n");
  setenv("QUARNEL_CREDENTIAL_STORE", "file", 1);
  auto chosen = credentials::open_store(folder);
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  ASSERT_TRUE((*chosen)->write("profile.json", "x").has_value());
  EXPECT_EQ(fakes::read_file(folder / "backend"), "file\nsecret-service\n");
}

TEST_F(CredentialStore, ABackendLeftBehindIsEmptiedOnlyOnceTheChangeIsRecorded) {
  const std::string_view items[] = {"profile.json", "accounts.json"};
  auto write_file_items = [&] {
    setenv("QUARNEL_CREDENTIAL_STORE", "file", 1);
    auto store = credentials::open_store(folder);
    ASSERT_TRUE(store.has_value()) << store.error();
    ASSERT_TRUE((*store)->write("profile.json", "old-secret").has_value());
    ASSERT_TRUE((*store)->write("other-item", "kept").has_value());
    unsetenv("QUARNEL_CREDENTIAL_STORE");
  };
  auto read_file_item = [&](std::string_view item) {
    setenv("QUARNEL_CREDENTIAL_STORE", "file", 1);
    auto value = credentials::open_store(folder).value()->read(item).value();
    unsetenv("QUARNEL_CREDENTIAL_STORE");
    return value;
  };
  write_file_items();

  // A keyring chosen but not recorded yet: the private file is still the one to come back to.
  fakes::write_file(folder / "backend", "file\n");
  setenv("QUARNEL_CREDENTIAL_STORE", "secret-service", 1);
  ASSERT_TRUE(credentials::remove_left_behind(folder, items).has_value());
  unsetenv("QUARNEL_CREDENTIAL_STORE");
  EXPECT_EQ(read_file_item("profile.json"), "old-secret");

  // The keyring recorded (as a version that kept no note left it): the file loses the items.
  fakes::write_file(folder / "backend", "secret-service\n");
  ASSERT_TRUE(credentials::remove_left_behind(folder, items).has_value());
  EXPECT_EQ(read_file_item("profile.json"), std::nullopt);
  EXPECT_EQ(read_file_item("other-item"), "kept");  // not one of the items asked for

  // A keyring left behind while no bus is configured is not asked; its note stays for later.
  fakes::write_file(folder / "backend", "file\nsecret-service\n");
  ASSERT_TRUE(credentials::remove_left_behind(folder, items).has_value());
  EXPECT_EQ(fakes::read_file(folder / "backend"), "file\nsecret-service\n");
  auto store = credentials::open_store(folder);  // the note does not change the backend read
  ASSERT_TRUE(store.has_value()) << store.error();
  EXPECT_EQ((*store)->backend(), "file");
}

// Both files of the store are read within their bounds: at its bound each is read, one byte
// past it the read is refused naming the file and the bound, and a pipe in a file's place is
// refused at once, never waited on (one that nothing writes to would hold every token read).
TEST_F(CredentialStore, ItsFilesAreReadWithinTheirBoundsAndAPipeIsRefusedAtOnce) {
  const fs::path record = folder / "backend";
  const fs::path secrets = folder / "credentials.json";
  const auto padded = [](std::string text, std::uint64_t size, std::string_view end) {
    text.resize(size - end.size(), ' ');
    return text + std::string(end);
  };
  const auto read_item = [&]() -> std::expected<std::optional<std::string>, std::string> {
    auto store = credentials::open_store(folder);
    if (!store) return std::unexpected("open: " + store.error());
    return (*store)->read("profile.json");
  };
  const std::string json_start = R"({"profile.json": "one", "pad": ")";
  for (const std::uint64_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra ? "one byte past the bounds" : "at the bounds");
    fakes::write_file(record, padded("file\n", credentials::MAX_CREDENTIAL_RECORD_BYTES, "\n"));
    fakes::write_file(secrets,
                      padded(json_start, credentials::MAX_CREDENTIAL_FILE_BYTES + extra, "\"}"));
    auto read = read_item();
    if (extra)
      EXPECT_EQ(read ? "read" : read.error(), "Файл " + secrets.string() + " больше 16 МиБ");
    else
      EXPECT_EQ(read.value_or("refused"), "one");
    fakes::write_file(record,
                      padded("file\n", credentials::MAX_CREDENTIAL_RECORD_BYTES + extra, "\n"));
    read = read_item();
    if (extra)
      EXPECT_EQ(read ? "read" : read.error(), "open: Файл " + record.string() + " больше 4 КиБ");
    else
      EXPECT_EQ(read.value_or("refused"), "one");
  }

  fs::remove(secrets);
  fakes::write_file(record, "file\n");
  {
    const fakes::GuardedPipe pipe(secrets);
    auto read = read_item();
    EXPECT_EQ(read ? "read" : read.error(),
              "Файл " + secrets.string() + " не является обычным файлом");
  }
  fs::remove(secrets);
  fs::remove(record);
  const fakes::GuardedPipe pipe(record, "file\n");
  auto read = read_item();
  EXPECT_EQ(read ? "read" : read.error(),
            "open: Файл " + record.string() + " не является обычным файлом");
}

// Runs for real under dbus-run-session with an unlocked gnome-keyring (the CTest entry
// credential_store.secret_service sets QUARNEL_TEST_DBUS_ADDRESS); skipped elsewhere.
TEST_F(CredentialStore, SecretServiceKeepsItemsInTheKeyring) {
  const char* bus = std::getenv("QUARNEL_TEST_DBUS_ADDRESS");
  if (!bus) GTEST_SKIP() << "needs a session bus with a Secret Service";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus, 1);

  auto store = credentials::open_store(folder);  // chosen automatically: the bus answers
  ASSERT_TRUE(store.has_value()) << store.error();
  ASSERT_TRUE((*store)->write("profile.json", "keyring-secret").has_value());
  EXPECT_EQ((*store)->backend(), "secret-service");
  EXPECT_EQ(fakes::read_file(folder / "backend"), "secret-service\n");
  EXPECT_FALSE(fs::exists(folder / "credentials.json"));

  auto again = credentials::open_store(folder);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ((*again)->read("profile.json").value(), "keyring-secret");
  ASSERT_TRUE((*again)->write("profile.json", "replaced").has_value());
  EXPECT_EQ((*again)->read("profile.json").value(), "replaced");
  // Items of another folder are others'.
  auto other = credentials::open_store(home / "elsewhere");
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE((*other)->write("profile.json", "other").has_value());
  EXPECT_EQ((*again)->read("profile.json").value(), "replaced");

  ASSERT_TRUE((*again)->remove("profile.json").has_value());
  ASSERT_TRUE((*again)->remove("profile.json").has_value());  // already gone
  EXPECT_EQ((*again)->read("profile.json").value(), std::nullopt);
  EXPECT_EQ((*other)->read("profile.json").value(), "other");
}

}  // namespace
