/*
 * Each file name becomes a GET route under PATH on the owned server, and `requests` counts the
 * GETs of that same path. Success, delay and failure replies all pass through one helper that adds
 * the cross-origin header.
 */
#include "fakes/news_feed_fake.hpp"

namespace fakes {
namespace {

Reply cross_origin(Reply reply) {
  return std::move(reply).with_header("Access-Control-Allow-Origin", "*");
}

}  // namespace

void NewsFeedFake::serve(const std::string& file, const std::string& body,
                         const std::string& content_type) {
  Reply reply = Reply::ok(body);
  reply.content_type = content_type;
  server.on_get(std::string(PATH) + "/" + file, {cross_origin(std::move(reply))});
}

void NewsFeedFake::stall(const std::string& file, std::chrono::milliseconds delay) {
  Reply reply = Reply::ok("[]");
  reply.delay = delay;
  server.on_get(std::string(PATH) + "/" + file, {cross_origin(std::move(reply))});
}

// Without that header a browser hides even the status from the page's script, so error replies
// carry it too.
void NewsFeedFake::fail(const std::string& file, int status) {
  server.on_get(std::string(PATH) + "/" + file,
                {cross_origin(Reply::status_only(status, "unavailable"))});
}

std::size_t NewsFeedFake::requests(const std::string& file) const {
  return server.count("GET", std::string(PATH) + "/" + file);
}

}  // namespace fakes
