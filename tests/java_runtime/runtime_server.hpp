#pragma once
// A loopback stand-in for the Mojang Java runtime service: the runtime index, one file manifest
// per component and the files themselves, with the environment pointed at it and the user
// folders isolated.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/sha1.hpp"

namespace runtime_tests {

inline std::string sha1_of(const std::string& body) {
  infra::sha1::Hasher h;
  h.update(body);
  return h.finish_hex();
}

struct ServedFile {
  std::string path;
  std::string body;
  bool executable = false;
};

// The files a runtime needs to pass the readiness test of its major.
inline std::vector<ServedFile> ready_runtime_files(int major, std::string java = "#!/bin/sh\n") {
  std::vector<ServedFile> files{{"bin/java", std::move(java), true},
                                {"lib/jvm.cfg", "-server KNOWN\n"}};
  if (major >= 9) files.push_back({"lib/modules", std::string(1024 * 1024, 'm')});
  return files;
}

class RuntimeService {
 public:
  RuntimeService() { setenv("QUARNEL_PISTON_META_URL", server.base_url().c_str(), 1); }

  // Serves the component's manifest (the files, plus any raw extra entries) and every file.
  void publish(const std::string& component, const std::vector<ServedFile>& files,
               nlohmann::json extra_entries = nlohmann::json::object(),
               const std::string& platform = "linux") {
    nlohmann::json entries = nlohmann::json::object();
    for (const ServedFile& f : files) {
      const std::string route = file_route(component, f.path);
      server.on_get(route, {fakes::Reply::ok(f.body)});
      entries[f.path] = {
          {"type", "file"},
          {"executable", f.executable},
          {"downloads",
           {{"raw",
             {{"url", server.url(route)}, {"sha1", sha1_of(f.body)}, {"size", f.body.size()}}},
            {"lzma", {{"url", server.url(route + ".lzma")}, {"sha1", "x"}, {"size", 1}}}}}};
    }
    for (auto& [path, entry] : extra_entries.items()) entries[path] = entry;
    server.on_get(manifest_route(component),
                  {fakes::Reply::ok(nlohmann::json{{"files", entries}}.dump())});
    index[platform][component] = nlohmann::json::array(
        {{{"manifest", {{"url", server.url(manifest_route(component))}, {"sha1", "ignored"}}},
          {"version", {{"name", "test"}}}}});
    serve_index();
  }

  void serve_index() { server.on_get(INDEX, {fakes::Reply::ok(index.dump())}); }

  static std::string file_route(const std::string& component, const std::string& path) {
    return "/files/" + component + "/" + path;
  }
  static std::string manifest_route(const std::string& component) {
    return "/manifests/" + component + ".json";
  }
  std::size_t requests() const { return server.requests().size(); }

  static constexpr const char* INDEX =
      "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

  fakes::IsolatedHome home;
  fakes::FakeServer server;
  nlohmann::json index = nlohmann::json::object();

  std::filesystem::path game_root() const { return home.launcher_dir() / "game"; }
  std::filesystem::path runtimes() const { return game_root() / "runtimes"; }
  std::filesystem::path folder(const std::string& name) const { return runtimes() / name; }
};

}  // namespace runtime_tests
