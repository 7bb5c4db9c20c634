#include "services/game/install/asset_survey.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "fakes/temp_dir.hpp"
#include "install_fixture.hpp"

namespace {

using install_test::sha1_of;
namespace fs = std::filesystem;
namespace install = services::game::install;
using nlohmann::json;
using services::game::version_types::AssetIndexRef;

class AssetSurvey : public ::testing::Test {
 protected:
  // A stored index of three objects of different sizes, the middle one present; and a name
  // that is no SHA-1 sum, which the survey must not look up.
  void SetUp() override {
    for (const std::string bytes : {"small", "the largest of them", "middle one"}) {
      hashes.push_back(sha1_of(bytes));
      objects[hashes.back()] = bytes.size();
    }
    json index_objects = json::object();
    for (const auto& [hash, size] : objects)
      index_objects["minecraft/" + hash] = {{"hash", hash}, {"size", size}};
    index_objects["odd"] = {{"hash", "../../escape"}, {"size", 1}};
    index_text = json{{"objects", index_objects}}.dump();
    fs::create_directories(root / "assets/indexes");
    fakes::write_file(root / "assets/indexes/7.json", index_text);
    const std::string& present = hashes[2];
    fs::create_directories(root / "assets/objects" / present.substr(0, 2));
    fakes::write_file(root / "assets/objects" / present.substr(0, 2) / present, "middle one");
    // Something at the escaping name's place, so looking it up would find it.
    fakes::write_file(root / "escape", "x");
  }

  AssetIndexRef ref(std::string id = "7", std::optional<std::string> sha1 = std::nullopt) const {
    return {.id = std::move(id), .url = "http://127.0.0.1:9/unused", .sha1 = std::move(sha1),
            .totalSize = {}};
  }

  fakes::TempDir temp;
  const fs::path root = temp.path() / "game/root";
  std::vector<std::string> hashes;
  std::map<std::string, std::size_t> objects;
  std::string index_text;
};

TEST_F(AssetSurvey, OrdersTheStoredObjectsLargestFirstAndSeesWhichAreThere) {
  auto survey = install::survey_stored_assets(ref("7", sha1_of(index_text)), root);
  ASSERT_TRUE(survey.has_value());
  std::vector<std::pair<std::string, bool>> seen;
  ASSERT_EQ(survey->present.size(), survey->order.size());
  for (std::size_t i = 0; i < survey->order.size(); ++i)
    seen.emplace_back(survey->order[i]->second.hash, survey->present[i]);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{hashes[1], false},
                                                             {hashes[2], true},
                                                             {hashes[0], false},
                                                             {"../../escape", false}}));
}

TEST_F(AssetSurvey, NoSurveyWithoutAStoredIndexThatCanBeUsed) {
  fs::create_directories(root / "assets/indexes/sub");
  fakes::write_file(root / "assets/indexes/broken.json", index_text.substr(0, 30));
  struct Case {
    const char* what;
    AssetIndexRef index;
  };
  for (const Case& c : {Case{"not stored", ref("8")},
                        Case{"another SHA-1", ref("7", std::string(40, '0'))},
                        Case{"does not parse", ref("broken")},
                        Case{"a folder", ref("sub")},
                        Case{"an id that leaves its folder", ref("../indexes/7")}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(install::survey_stored_assets(c.index, root).has_value());
  }
}

}  // namespace
