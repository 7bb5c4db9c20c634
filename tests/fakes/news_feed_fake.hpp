#pragma once
// One host of the news feed on loopback: the files "banner.json" and "notifications.json" and
// the banner artwork under a repository path, each answered with the cross-origin header the
// public hosts send, so the page may read them. A file can also stall or fail.
#include <chrono>
#include <string>

#include "fakes/fake_server.hpp"

namespace fakes {

class NewsFeedFake {
 public:
  static constexpr const char* PATH = "/quarnel/news/main";

  // The base address the page is given (QUARNEL_NEWS_FEED_URL or QUARNEL_NEWS_MIRROR_URL).
  std::string base_url() const { return server.url(PATH); }

  void serve(const std::string& file, const std::string& body,
             const std::string& content_type = "application/json");
  // The file answers only after `delay` (the page gives up on it first).
  void stall(const std::string& file, std::chrono::milliseconds delay);
  void fail(const std::string& file, int status = 500);
  // How many times the file was asked for.
  std::size_t requests(const std::string& file) const;

  FakeServer server;
};

}  // namespace fakes
