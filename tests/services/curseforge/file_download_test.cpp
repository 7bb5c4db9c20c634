// One CurseForge file saved into a content folder: which folder, which name, which link, and the
// messages of each failing step.
#include "services/curseforge/file_download.hpp"

#include <gtest/gtest.h>

#include "fakes/curseforge_proxy_fake.hpp"
#include "fakes/peak_memory.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/settings/game_root.hpp"

namespace {

namespace cf = services::curseforge;
namespace fs = std::filesystem;
using fakes::CurseforgeProxyFake;

// Fixes the ids to mod 5 and file 55, the pair the faked answers below are registered for, so a
// test varies just the category, the name and the target. With no profile the file goes under the
// game root, with one under that instance's folder.
cf::FileDownloadRequest cf_file_request(std::string category, std::string filename,
                                        std::optional<std::string> profile = std::nullopt) {
  return {.mod_id = 5,
          .file_id = 55,
          .category = std::move(category),
          .filename = std::move(filename),
          .profile_id = std::move(profile)};
}

// Saves one published file under the accepted categories, then over an existing copy, then into an
// instance. The fake publishes it as x.bin, yet it is looked for under the requested name, so the
// saved name comes from the caller.
TEST(CurseforgeFileDownload, FoldersNamesAndLinks) {
  fakes::RecordingAppHandle app;
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  fake.publish_file(5, 55, "x.bin", "first");
  const fs::path root = *services::game::settings::game_root_dir();
  // Singular and plural spellings share a folder, and shader has a third form. The 9 file requests
  // expected further down are these nine rows, so a new row changes that number too.
  const struct {
    const char* category;
    const char* folder;
  } folders[] = {{"mod", "mods"},
                 {"mods", "mods"},
                 {"resourcepack", "resourcepacks"},
                 {"resourcepacks", "resourcepacks"},
                 {"shader", "shaderpacks"},
                 {"shaderpack", "shaderpacks"},
                 {"shaderpacks", "shaderpacks"},
                 {"modpack", "modpacks"},
                 {"modpacks", "modpacks"}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.category);
    // Just the last part of the name is kept: dir/name.jar for mod lands at mods/name.jar, with no
    // dir folder in between.
    ASSERT_TRUE(cf::download_curseforge_file(app, cf_file_request(f.category, "dir/name.jar")));
    EXPECT_EQ(fakes::read_file(root / f.folder / "name.jar"), "first");
  }
  for (const auto& r : fake.proxy_requests())
    EXPECT_EQ(r.path, std::string(CurseforgeProxyFake::PROXY) + "/mods/5/files/55/download-url");
  // One fetch per row: the row for mods downloads again although the row for mod has already
  // written mods/name.jar.
  EXPECT_EQ(fake.file_requests().size(), 9u) << "the trimmed link reached the host";

  fake.publish_file(5, 55, "x.bin", "second");
  ASSERT_TRUE(cf::download_curseforge_file(app, cf_file_request("mod", "name.jar")));
  EXPECT_EQ(fakes::read_file(root / "mods/name.jar"), "second") << "an existing file is replaced";

  auto made = services::game::profiles::create_profile_impl({.name = "I",
                                                             .game_version = "1.20.1",
                                                             .loader = "forge",
                                                             .loader_version = {},
                                                             .icon_source_path = {},
                                                             .initial_settings = {}});
  ASSERT_TRUE(made) << made.error();
  const fs::path folder = *services::game::settings::instance_dir(made->id);
  // The folder is taken away first, so the download has to create it inside the instance.
  fs::remove_all(folder / "shaderpacks");
  ASSERT_TRUE(cf::download_curseforge_file(app, cf_file_request("shader", "s.zip", made->id)));
  EXPECT_EQ(fakes::read_file(folder / "shaderpacks/s.zip"), "second");
}

// The refusals for category, instance and name come before a request is sent; the later ones come
// from the link and from the file itself.
TEST(CurseforgeFileDownload, EachFailingStep) {
  fakes::RecordingAppHandle app;
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  const fs::path root = *services::game::settings::game_root_dir();
  const std::string unknown = ". Ожидается mod, resourcepack, shader или modpack.";
  // Categories are matched by exact letter case: mods is accepted above, Mods is not.
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("Mods", "a.jar")).error(),
            "Неизвестный тип контента CurseForge: Mods" + unknown);
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("texturepack", "a.jar")).error(),
            "Неизвестный тип контента CurseForge: texturepack" + unknown);
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("mod", "a.jar", "ghost")).error(),
            "Папка сборки не найдена");
  EXPECT_FALSE(fs::exists(root / "instances/ghost"));
  EXPECT_TRUE(fake.server.requests().empty());
  // Names whose last part is empty, . or .. cannot name a file: dir/ ends in nothing and a/.. ends
  // in the parent folder.
  for (const char* bad : {"", "dir/", "..", "a/..", "."}) {
    SCOPED_TRACE(bad);
    auto refused = cf::download_curseforge_file(app, cf_file_request("mod", bad));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Недопустимое имя файла CurseForge"))
        << refused.error();
  }
  EXPECT_TRUE(fake.server.requests().empty()) << "a bad name sends nothing";

  fake.answer_status("/mods/5/files/55/download-url", 404);
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("resourcepack", "a.zip")).error(),
            "CurseForge API вернул ошибку 404 Not Found");
  EXPECT_TRUE(fs::is_directory(root / "resourcepacks")) << "the folder is made before the link";

  // A link of nothing but whitespace counts as no link and gets its own message.
  fake.answer("/mods/5/files/55/download-url", {{"data", " \t"}});
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("mod", "a.jar")).error(),
            "CurseForge не вернул ссылку на скачивание.");

  // The link is well formed but the host has nothing at that path. The message speaks of the
  // download, unlike the API error for the 404 above, and no empty a.jar may remain.
  fake.answer("/mods/5/files/55/download-url", {{"data", fake.server.url("/cdn/missing")}});
  EXPECT_EQ(cf::download_curseforge_file(app, cf_file_request("mod", "a.jar")).error(),
            "Сервер CurseForge вернул ошибку 404 Not Found при скачивании файла.");
  EXPECT_FALSE(fs::exists(root / "mods/a.jar"));
}

// A mod past 512 MiB stops as it streams; a modpack file may be larger but stops at 2 GiB, at
// once when its length says so. Neither leaves a file or holds the body in memory.
TEST(CurseforgeFileDownload, AFilePastTheBoundOfItsCategoryIsRefused) {
  fakes::RecordingAppHandle app;
  using fakes::Reply;
  fakes::IsolatedHome home;
  CurseforgeProxyFake fake;
  const fs::path root = *services::game::settings::game_root_dir();
  // The mod body announces no length, so passing 512 MiB can be noticed just by counting bytes as
  // they arrive. The modpack body is 2 GiB + 1, one byte over its bound, with its length given.
  const struct {
    const char* category;
    Reply reply;
    const char* folder;
    std::string message;
  } cases[] = {
      {"mod", Reply::generated(2 * fakes::GiB, Reply::Length::unknown), "mods",
       "Файл big.bin больше 512 МиБ"},
      {"modpack", Reply::generated(2 * fakes::GiB + 1), "modpacks", "Файл big.bin больше 2 ГиБ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    fake.server.on_get("/cdn/big.bin", {c.reply});
    fake.answer("/mods/5/files/55/download-url", {{"data", fake.server.url("/cdn/big.bin")}});
    // Measured from here, after the replies are set up, so the growth covers the download alone.
    const fakes::PeakMemory peak;
    auto refused = cf::download_curseforge_file(app, cf_file_request(c.category, "big.bin"));
    RecordProperty(std::string("peak_mib_") + c.category,
                   std::to_string(peak.growth() / fakes::MiB));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.message);
    EXPECT_LT(peak.growth(), fakes::FLAT_MEMORY);
    // The whole folder is listed, so a leftover temporary file fails the check just as big.bin
    // would.
    EXPECT_TRUE(fakes::entry_names(root / c.folder).empty());
  }
}

}  // namespace
