#pragma once
// One GET whose body is kept whole, telling "no response at all" apart from "the response broke
// off while its body arrived": the CurseForge messages name the two differently.
#include <atomic>
#include <expected>
#include <optional>
#include <string>

#include "infra/http.hpp"

namespace services::curseforge {

struct FetchFailure {
  // Present when the status line and headers had arrived before the failure.
  std::optional<infra::http::ResponseHead> head;
  bool cancelled = false;
  std::string message;  // the HTTP client's text
};

// Any status is an answer; `cancel`, when given, aborts the transfer as soon as it reads true.
std::expected<infra::http::Response, FetchFailure> fetch_whole(
    const infra::http::Client& client, std::string url, infra::http::Headers headers = {},
    const std::atomic<bool>* cancel = nullptr);

// The status of what arrived: the response's, or that of a transfer that broke off after its
// head; 0 when no response arrived at all.
int arrived_status(const std::expected<infra::http::Response, FetchFailure>& fetched);

}  // namespace services::curseforge
