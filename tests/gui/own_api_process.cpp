/*
 * Starts a node server as a child process, learns its port from its log, and exchanges JSON with
 * it over HTTP. The constructor polls the log until the port appears, then publishes the base
 * address in an environment variable. Later control and state calls build on that address and
 * share one request helper, which turns transport errors, failure statuses and non-JSON answers
 * into exceptions.
 */
#include "gui/own_api_process.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "gui/eventually.hpp"
#include "infra/http.hpp"

namespace gui {
namespace {

const std::filesystem::path SERVER =
    std::filesystem::path(QUARNEL_PROJECT_DIR) / "tests" / "fakes" / "own_api" / "server.mjs";

nlohmann::json send(const std::string& url, const std::optional<nlohmann::json>& body) {
  static const auto client = infra::http::Client::plain();
  infra::http::Request request;
  // The presence of a body picks the method, so even an empty JSON object is posted.
  request.method = body ? infra::http::Method::post : infra::http::Method::get;
  request.url = url;
  if (body) request.body = body->dump();
  // A control call answers at once; a fake that stopped answering is a failure, not a hang.
  request.timeout = std::chrono::seconds(30);
  auto response = client.send(request, infra::body_bounds::Whole::document);
  if (!response) throw std::runtime_error("fake API control: " + response.error().message);
  auto parsed = nlohmann::json::parse(response->body, nullptr, false);
  if (!response->success() || parsed.is_discarded())
    throw std::runtime_error("fake API control " + url + ": " + response->body);
  return parsed;
}

}  // namespace

OwnApiProcess::OwnApiProcess(const std::string& log_file) {
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/env", "node", SERVER.string()},
      std::map<std::string, std::string>{}, log_file);
  // The server's first line says its port; a loaded machine can take long to start node.
  gui::eventually(
      [&] {
        std::ifstream in(log_file);
        std::string line;
        if (std::getline(in, line) && !line.empty()) {
          // A half-written line parses as discarded, fails the object check and is read again on
          // the next poll.
          auto parsed = nlohmann::json::parse(line, nullptr, false);
          if (parsed.is_object() && parsed.contains("port"))
            base_ = "http://127.0.0.1:" + std::to_string(parsed["port"].get<int>());
        }
        // An early exit is reported at once instead of using up the two minutes.
        if (base_.empty() && !process_->running())
          throw std::runtime_error("the fake API server ended at start");
        return !base_.empty();
      },
      std::chrono::minutes(2));
  if (base_.empty()) throw std::runtime_error("the fake API server never said its port");
  // Comes last: a constructor that throws runs no destructor, so nothing would unset the variable.
  setenv("PLATFORM_API_BASE_URL", base_.c_str(), 1);
}

OwnApiProcess::~OwnApiProcess() { unsetenv("PLATFORM_API_BASE_URL"); }

nlohmann::json OwnApiProcess::control(const std::string& path, const nlohmann::json& body) {
  return send(base_ + "/control" + path, body);
}

nlohmann::json OwnApiProcess::state() { return send(base_ + "/control/state", std::nullopt); }

}  // namespace gui
