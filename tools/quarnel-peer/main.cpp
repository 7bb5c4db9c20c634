// Developer tool: the window's peer operations over standard input and output, as the page of
// the main window would call them. Each input line is {"id":N,"op":"create","args":{…}}; the
// answer is the line {"id":N,"ok":true,"value":…} or {"id":N,"ok":false,"error":"…"}, and every
// event is the line {"event":"peer-…","payload":{…}}. The connections close at the end of input.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/peer_links.hpp"

namespace {

std::mutex output_mutex;

void write_line(const std::string& line) {
  std::lock_guard guard(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  shell::PeerLinks links([](const std::string&, std::string_view event, std::string payload) {
    write_line("{\"event\":" + nlohmann::json(event).dump() + ",\"payload\":" + payload + "}");
  });
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    const auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("id")) {
      write_line(R"({"id":null,"ok":false,"error":"not a request line"})");
      continue;
    }
    const auto id = request["id"];
    links.call("main", request.value("op", ""), request.value("args", nlohmann::json::object()),
               [id](shell::CallResult result) {
                 nlohmann::json answer{{"id", id}, {"ok", result.has_value()}};
                 if (result)
                   answer["value"] = nlohmann::json::parse(result->dump());
                 else
                   answer["error"] = result.error();
                 write_line(answer.dump());
               });
  }
  links.close_all();
  return 0;
}
