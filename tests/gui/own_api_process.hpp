#pragma once
// The loopback fake of the launcher's own API server (tests/fakes/own_api/server.mjs) as a
// process of the test, with its control API. The environment points the launcher at it while
// the object lives.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "gui/child_process.hpp"

namespace gui {

class OwnApiProcess {
 public:
  explicit OwnApiProcess(const std::string& log_file);
  ~OwnApiProcess();
  OwnApiProcess(const OwnApiProcess&) = delete;
  OwnApiProcess& operator=(const OwnApiProcess&) = delete;

  const std::string& base_url() const { return base_; }
  // POST /control/<path> with `body`; its JSON answer (throws when the fake refuses).
  nlohmann::json control(const std::string& path, const nlohmann::json& body);
  // GET /control/state.
  nlohmann::json state();

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string base_;
};

}  // namespace gui
