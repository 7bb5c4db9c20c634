// The required mods of a manifest, fetched on threads of their own for the install's job.
#include "services/curseforge/installer/mod_downloads.hpp"

#include <gtest/gtest.h>

#include "fakes/command_job.hpp"
#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace {

namespace installer = services::curseforge::installer;

// The mods download on threads that work for the install's job: a cancel pressed once the first
// mod is in stops the next before it is asked for, and the whole call ends with the cancel.
TEST(CurseforgeModDownloads, ACancelOfTheInstallReachesItsDownloadThreads) {
  fakes::IsolatedHome home;
  fakes::CurseforgeProxyFake fake;
  fake.publish_file(1, 10, "one.jar", "1");
  fake.publish_file(2, 20, "two.jar", "2");
  const fakes::CommandJob job;
  auto done =
      installer::download_manifest_mods({{1, 10, true}, {2, 20, true}}, home.path() / "mods", 1,
                                        [](const installer::InstallProgress& progress) {
                                          if (progress.message == "one.jar")
                                            services::game::runtime::cancel_running_jobs();
                                        });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Загрузка отменена пользователем");
  EXPECT_EQ(fake.file_requests(), std::vector<std::string>{"/cdn/10/one.jar"});
}

}  // namespace
