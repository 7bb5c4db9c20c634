// Writers of one instance in several processes at once, as the window and the command tool run
// them: forked children of this test race each other on the same instance. Every round answers
// success, the instance stays one folder with each side's last value, and no temporary file is
// left in it; creators of one name each get an instance of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "infra/file_text.hpp"
#include "infra/temp_file.hpp"
#include "instance_fixture.hpp"
#include "json/record.hpp"
#include "services/game/profiles/catalogue.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/instance_settings.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "tools/invoke_tool.hpp"

namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;

constexpr int ROUNDS = 20;

// Jobs in forked children that all begin at once, when start() lets them go. A job answers the
// number of rounds that failed, and prints the first failure's message.
class Race {
 public:
  Race() { EXPECT_EQ(::pipe2(go_, O_CLOEXEC), 0); }
  ~Race() {
    start();
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }

  void add(const std::function<int()>& job) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go_[1]);
      char go = 0;
      const bool started = ::read(go_[0], &go, 1) == 0;
      std::fflush(stderr);
      ::_exit(started ? std::min(job(), 250) : 251);
    }
    children_.push_back(child);
  }

  void start() {
    if (go_[1] >= 0) ::close(go_[1]);
    go_[1] = -1;
  }

  // Each child's number of failed rounds, in the order they were added.
  std::vector<int> failures() {
    start();
    std::vector<int> out;
    for (const pid_t child : children_) {
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      out.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
    }
    children_.clear();
    return out;
  }

 private:
  int go_[2] = {-1, -1};
  std::vector<pid_t> children_;
};

// Runs `round` ROUNDS times; the number that failed.
int rounds(const std::function<std::expected<void, std::string>(int)>& round) {
  int failed = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    auto done = round(i);
    if (!done && failed++ == 0) std::fprintf(stderr, "round %d: %s\n", i, done.error().c_str());
  }
  return failed;
}

std::string name_of_round(int i) { return "Pack " + std::to_string(i); }
std::string version_of_round(int i) { return "1.20." + std::to_string(i + 2); }

std::vector<std::string> temporary_files_under(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (infra::is_temporary_file_name(entry.path().filename().native()))
      found.push_back(entry.path().lexically_relative(folder).string());
  return found;
}

class InstanceWriters : public ::testing::Test, protected profiles_test::Instances {
 protected:
  std::string create(const std::string& name) { return profiles_test::created_instance(name); }
  // The one folder the instances root holds.
  fs::path only_folder() {
    const auto names = fakes::entry_names(root());
    EXPECT_EQ(names.size(), 1u) << "the instance ended in several folders";
    return names.empty() ? root() : root() / names.front();
  }
};

TEST_F(InstanceWriters, ARenameAndAnotherWriterInTwoProcessesKeepEveryValueInOneFolder) {
  struct Case {
    const char* writer;
    std::function<std::expected<void, std::string>(const std::string& id, int)> round;
    std::function<void(const fs::path& folder)> check_last;
  };
  const std::vector<Case> cases = {
      {"update_profile_settings",
       [](const std::string& id, int i) {
         return profiles::update_profile_settings(id, {{"ram_mb", 1000 + i}});
       },
       [](const fs::path& folder) {
         auto text =
             infra::file_text::read_text(folder / "settings.json", infra::file_text::File::state);
         ASSERT_TRUE(text) << text.error();
         auto settings = ::json::read<models::profile::InstanceSettings>(*text);
         ASSERT_TRUE(settings) << settings.error();
         EXPECT_EQ(settings->ram_mb, 1000 + ROUNDS - 1);
       }},
      {"change_profile_version",
       [](const std::string& id, int i) -> std::expected<void, std::string> {
         TRY(profiles::change_profile_version(id, version_of_round(i), std::nullopt));
         return {};
       },
       [](const fs::path& folder) {
         auto config = profiles::read_instance_config(folder / "config.json");
         ASSERT_TRUE(config) << config.error();
         EXPECT_EQ(config->game_version, version_of_round(ROUNDS - 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    const std::string id = create("Pack");
    Race race;
    race.add([&] {
      return rounds([&](int i) { return profiles::rename_profile(id, name_of_round(i)); });
    });
    race.add([&] { return rounds([&](int i) { return c.round(id, i); }); });
    EXPECT_EQ(race.failures(), (std::vector<int>{0, 0}));

    const fs::path folder = only_folder();
    EXPECT_EQ(folder.filename(), name_of_round(ROUNDS - 1));
    auto config = profiles::read_instance_config(folder / "config.json");
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->id, id);
    EXPECT_EQ(config->name, name_of_round(ROUNDS - 1));
    c.check_last(folder);
    EXPECT_EQ(temporary_files_under(root()), std::vector<std::string>{});
    fs::remove_all(root());
  }
}

TEST_F(InstanceWriters, ProcessesCreatingOneNameEachGetAnInstance) {
  // Many names taken already make the look for a free one take a while.
  for (int n = 0; n < 1000; ++n)
    fs::create_directories(root() / (n == 0 ? "Same" : "Same-" + std::to_string(n)));
  constexpr int CREATORS = 8;
  // The command tool, each a process of its own from its start (a forked copy of this one would
  // draw the same random ids).
  const std::string tool = invoke_tool::tool_path().string();
  ASSERT_TRUE(fs::is_regular_file(tool)) << tool;
  const std::string args = R"({"name":"Same","gameVersion":"1.20.1","loader":"vanilla"})";
  Race race;
  for (int n = 0; n < CREATORS; ++n)
    race.add([&] {
      const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ::dup2(quiet, STDOUT_FILENO);
      ::execl(tool.c_str(), tool.c_str(), "create_profile", args.c_str(), nullptr);
      return 1;
    });
  EXPECT_EQ(race.failures(), std::vector<int>(CREATORS, 0));

  auto listed = profiles::load_all_instance_profiles();
  ASSERT_TRUE(listed) << listed.error();
  std::set<std::string> ids, folders;
  for (const auto& summary : *listed) {
    ids.insert(summary.id);
    folders.insert(summary.directory);
  }
  EXPECT_EQ(ids.size(), std::size_t{CREATORS}) << "instances were written over by another";
  EXPECT_EQ(folders.size(), std::size_t{CREATORS});
}

}  // namespace
