#pragma once
// The services and the home of the soak, as a user with mods and news has them: a Modrinth of
// 1,500 projects (each with an icon, a gallery and a long description, its versions listing file
// names of its own), a news feed with two banners for the play screen, and an instance selected
// whose mods folder holds three jars that Modrinth knows.
#include <map>
#include <string>
#include <vector>

#include "fakes/modrinth_fake.hpp"
#include "fakes/news_feed_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace soak {

inline constexpr int PROJECTS = 1500;
inline constexpr int PAGE = 30;

std::string project_id(int i);
// Where the search for `text` starts in the catalogue (each text pages through it from there).
int search_start(const std::string& text);

void stock_modrinth(fakes::ModrinthFake& modrinth);
void stock_news(fakes::NewsFeedFake& feed);
// Settings, nickname and the selected instance with its mods.
void seed_home(const fakes::IsolatedHome& home);

// The requests a service saw, by kind, and how many of them repeated an earlier one.
struct RequestCounts {
  int searches = 0, projects = 0, version_lists = 0, filtered_versions = 0, icons = 0, gallery = 0;
  int icons_again_in_round = 0;  // an icon asked twice within one round
  int again = 0;                 // an address (icons and gallery aside) asked before
  int version_lists_again_within_minute = 0;
};

// Counts requests round by round: `add` takes a round's new requests and when they were seen.
class RequestLedger {
 public:
  RequestCounts add(const std::vector<fakes::RecordedRequest>& requests, double at_s);
  const RequestCounts& total() const { return total_; }
  // The addresses asked more than once, most asked first.
  std::vector<std::pair<int, std::string>> most_asked(std::size_t n) const;

 private:
  RequestCounts total_;
  std::map<std::string, int> asked_;
  std::map<std::string, double> last_version_list_;
};

}  // namespace soak
