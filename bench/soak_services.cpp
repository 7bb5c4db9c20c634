/*
 * Fills a fake Modrinth, a news feed and a launcher home with data that fits together, and sorts
 * the requests that services recorded. The catalogue and the instance share project_id and
 * jar_name, so the jars written to disk carry file names that the version lists hold. Pictures and
 * search pages are computed from indices or the query alone, so equal requests get equal answers.
 * RequestLedger stands apart: it is handed one round of requests at a time and remembers addresses
 * across rounds.
 */
#include "soak_services.hpp"

#include <algorithm>
#include <set>

#include "fakes/zip_names.hpp"
#include "infra/png.hpp"

namespace soak {
namespace {

using fakes::ModrinthFake;
using fakes::Reply;
using nlohmann::json;

// Versions run from 0 to 39, so {1400, 39} in INSTALLED is the last one listed; a smaller count
// would leave that jar out of the catalogue.
constexpr int VERSIONS_PER_PROJECT = 40;
constexpr int GALLERY_PER_PROJECT = 3;
// The mods of the instance: files of versions the catalogue lists.
const std::vector<std::pair<int, int>> INSTALLED = {{5, 0}, {700, 12}, {1400, 39}};

std::string jar_name(int project, int version) {
  return project_id(project) + "-" + std::to_string(version) + ".jar";
}

// A picture of its own for each seed, smooth with a little grain, as artwork compresses.
std::string picture_png(int width, int height, int seed) {
  infra::png::Rgba image{width, height, std::vector<unsigned char>(width * height * 4)};
  unsigned grain = static_cast<unsigned>(seed) * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int noise = static_cast<int>((grain >> 16) & 7);
      unsigned char* p = &image.pixels[(y * width + x) * 4];
      // The sum may pass 255 and the cast keeps it modulo 256: seed 150 gives 5550, so red starts
      // at 174 plus noise.
      p[0] = static_cast<unsigned char>(seed * 37 + x * 255 / width + noise);
      p[1] = static_cast<unsigned char>(seed * 11 + y * 255 / height + noise);
      p[2] = static_cast<unsigned char>(seed * 5 + (x + y) * 128 / (width + height));
      p[3] = 255;
    }
  return infra::png::encode_rgba(image).value_or("");
}

Reply picture(std::string png) {
  Reply reply = Reply::ok(std::move(png));
  reply.content_type = "image/png";
  return reply;
}

Reply page_json(const json& body) {
  Reply reply = Reply::ok(body.dump()).with_header("Access-Control-Allow-Origin", "*");
  reply.content_type = "application/json";
  return reply;
}

std::string long_body(int i) {
  std::string body = "# Project " + std::to_string(i) + "\n\n";
  for (int p = 0; p < 60; ++p)
    body += "A **long** paragraph " + std::to_string(p) +
            " of the description, with a [link](https://example.invalid/" + std::to_string(p) +
            ") and some words to wrap across the page's width.\n\n- one\n- two\n\n";
  return body;
}

// Unlike std::hash, whose values the standard leaves open, this fixes where each text's search
// starts.
std::size_t text_hash(const std::string& s) {
  std::size_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// For "query=abc&offset=30" the count is 9 - 0 - 6 = 3, giving "abc". With no "&" after it the
// count is huge and substr stops at the end. Nothing is decoded here.
std::string query_text(const std::string& raw) {
  const auto at = raw.find("query=");
  if (at == std::string::npos) return "";
  return raw.substr(at + 6, raw.find('&', at) - at - 6);
}

// atoi stops at the first character that is no digit, so "offset=30&limit=5" gives 30.
int query_offset(const std::string& raw) {
  const auto at = raw.find("offset=");
  return at == std::string::npos ? 0 : std::atoi(raw.c_str() + at + 7);
}

}  // namespace

// Wraps past the end, so 1505 is P5; i must not be negative, or the sign would end up in the id.
std::string project_id(int i) { return "P" + std::to_string(i % PROJECTS); }

int search_start(const std::string& text) { return static_cast<int>(text_hash(text) % PROJECTS); }

void stock_modrinth(ModrinthFake& modrinth) {
  auto& server = modrinth.server;
  const std::string base = server.base_url();
  for (int i = 0; i < PROJECTS; ++i) {
    const std::string id = project_id(i);
    server.on_get("/icons/" + id + ".png", {picture(picture_png(96, 96, i))});
    json project = ModrinthFake::project(id, "Project " + std::to_string(i), "mod", long_body(i));
    project["icon_url"] = base + "/icons/" + id + ".png";
    json gallery = json::array();
    for (int g = 0; g < GALLERY_PER_PROJECT; ++g) {
      const std::string path = "/gallery/" + id + "-" + std::to_string(g) + ".png";
      // Drawn when first asked: 4,500 pictures made up front would hold the start for minutes.
      server.on("GET", path, [i, g](const fakes::RecordedRequest&) {
        return picture(picture_png(640, 360, i * GALLERY_PER_PROJECT + g));
      });
      gallery.push_back({{"url", base + path}, {"title", "Shot " + std::to_string(g)}});
    }
    project["gallery"] = gallery;
    modrinth.add_project(project);
    json versions = json::array();
    for (int v = 0; v < VERSIONS_PER_PROJECT; ++v)
      versions.push_back({{"id", id + "-v" + std::to_string(v)},
                          {"project_id", id},
                          {"version_number", "1." + std::to_string(v)},
                          {"game_versions", {"1.20.1", "1.20", "1.19.4"}},
                          {"loaders", {"fabric", "forge"}},
                          {"files",
                           {{{"url", base + "/files/" + id + ".jar"},
                             {"filename", jar_name(i, v)},
                             {"primary", true}}}}});
    modrinth.add_project_versions(id, versions);
  }
  server.on("GET", "/v2/search", [base](const fakes::RecordedRequest& request) {
    // A text hashed to 1490 and asked at offset 30 starts at 1520, which project_id turns into
    // P20. Since ids wrap, each page is full, even at offsets beyond total_hits.
    const int start = search_start(query_text(request.query)) + query_offset(request.query);
    json hits = json::array();
    for (int k = 0; k < PAGE; ++k) {
      json hit = ModrinthFake::search_hit(
          project_id(start + k), "Project " + std::to_string((start + k) % PROJECTS), "mod");
      hit["icon_url"] = base + "/icons/" + project_id(start + k) + ".png";
      hit["description"] = std::string("A project that does many things. ") + std::string(200, 'x');
      hits.push_back(hit);
    }
    return page_json({{"hits", hits}, {"total_hits", PROJECTS}});
  });
  modrinth.answer_tags(json::array({{{"name", "optimization"}, {"project_type", "mod"}}}),
                       json::array({{{"version", "1.20.1"}, {"version_type", "release"}}}));
}

void stock_news(fakes::NewsFeedFake& feed) {
  // Each imageUrl must name a path served below.
  feed.serve("banner.json", json::array({{{"imageUrl", "art/server.png"},
                                          {"title", "Сервер недели"},
                                          {"subtitle", "Заходи и играй"},
                                          {"ip", "mc.example.net:25565"},
                                          {"link", "https://quarnel.test/news/server"}},
                                         {{"imageUrl", "art/news.png"},
                                          {"title", "Новости лаунчера"},
                                          {"subtitle", "Что нового в этом месяце"}}})
                                .dump());
  feed.serve("notifications.json", "[]");
  feed.serve("art/server.png", picture_png(1280, 520, 150), "image/png");
  feed.serve("art/news.png", picture_png(1280, 520, 20), "image/png");
}

void seed_home(const fakes::IsolatedHome& home) {
  fakes::write_file(home.launcher_dir() / "settings.json",
                    json{{"onboarding_completed", true}}.dump());
  fakes::write_file(home.launcher_dir() / "profile.json", json{{"nickname", "Alex"}}.dump());
  // The id is also the folder name and the id in selected_profile.json, so the three change
  // together. Game version and loader are among those each catalogue version lists.
  const json config = {{"id", "soak"},
                       {"name", "Soak"},
                       {"game_version", "1.20.1"},
                       {"loader", "fabric"},
                       {"loader_version", "0.15.0"},
                       {"created_at", 1}};
  const auto instance = home.launcher_dir() / "game" / "instances" / "soak";
  fakes::write_file(instance / "config.json", config.dump());
  fakes::write_file(home.launcher_dir() / "selected_profile.json", json{{"id", "soak"}}.dump());
  for (const auto& [project, version] : INSTALLED) {
    // Agrees with the catalogue's version_number: {700, 12} is "1.12" in both.
    const json mod = {{"schemaVersion", 1},
                      {"id", "p" + std::to_string(project)},
                      {"version", "1." + std::to_string(version)},
                      {"name", "Project " + std::to_string(project)}};
    fakes::write_file(instance / "mods" / jar_name(project, version),
                      fakes::raw_zip({{"fabric.mod.json", mod.dump()}}));
  }
}

// requests must hold only those new since the last call, or they count as repeats; at_s must come
// from one clock that does not run backwards. The round is counted first and added to total_ at
// the end.
RequestCounts RequestLedger::add(const std::vector<fakes::RecordedRequest>& requests, double at_s) {
  RequestCounts round;
  std::set<std::string> icons;
  for (const auto& q : requests) {
    if (q.path.starts_with("/icons/")) {
      ++round.icons;
      // The set lives for this call only, so the same icon in two rounds is no repeat.
      if (!icons.insert(q.path).second) ++round.icons_again_in_round;
      continue;
    }
    if (q.path.starts_with("/gallery/")) {
      ++round.gallery;
      continue;
    }
    // Tests the count before the increment: three requests for one address add 2 to again,
    // whichever rounds they fall in.
    if (asked_[q.target]++ > 0) ++round.again;
    if (q.path == "/v2/search") {
      ++round.searches;
    } else if (q.path.ends_with("/version")) {
      // Version addresses also match the /v2/project/ test, so this branch has to come before it.
      // A query makes the request a filtered one, kept out of the minute check.
      if (!q.query.empty()) {
        ++round.filtered_versions;
        continue;
      }
      ++round.version_lists;
      // Measured from the latest request, not the first: seen at 10, 65 and 130, the second counts
      // (55 s) and the third does not (65 s). Twice in one round gives 0 s and counts.
      const auto last = last_version_list_.find(q.target);
      if (last != last_version_list_.end() && at_s - last->second < 60)
        ++round.version_lists_again_within_minute;
      last_version_list_[q.target] = at_s;
    } else if (q.path.starts_with("/v2/project/")) {
      ++round.projects;
    }
  }
  // Each counter needs its row here; one added to RequestCounts without it would stay 0 in
  // total().
  for (auto [mine, all] :
       {std::pair{&round.searches, &total_.searches},
        {&round.projects, &total_.projects},
        {&round.version_lists, &total_.version_lists},
        {&round.filtered_versions, &total_.filtered_versions},
        {&round.icons, &total_.icons},
        {&round.gallery, &total_.gallery},
        {&round.icons_again_in_round, &total_.icons_again_in_round},
        {&round.again, &total_.again},
        {&round.version_lists_again_within_minute, &total_.version_lists_again_within_minute}})
    *all += *mine;
  return round;
}

std::vector<std::pair<int, std::string>> RequestLedger::most_asked(std::size_t n) const {
  std::vector<std::pair<int, std::string>> most;
  for (const auto& [target, count] : asked_)
    if (count > 1) most.emplace_back(count, target);
  // Reverse iterators turn the ascending sort into a descending one: highest count first, equal
  // counts by address from last to first.
  std::sort(most.rbegin(), most.rend());
  if (most.size() > n) most.resize(n);
  return most;
}

}  // namespace soak
