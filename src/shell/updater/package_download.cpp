#include "shell/updater/package_download.hpp"

#include <charconv>
#include <string_view>

namespace shell::updater {
namespace {

namespace fs = std::filesystem;
namespace downloads = services::game::runtime::downloads;
using downloads::OnceError;
using downloads::OnceFailure;

// What a 206 answer continues: the whole length when it says, once its range starts where the
// file ends ("bytes 100-199/200"). None when it is another range than the one asked for.
std::optional<std::optional<std::uint64_t>> continued_total(const infra::http::ResponseHead& head,
                                                            std::uint64_t have) {
  auto range = head.header("content-range");
  if (!range || !range->starts_with("bytes ")) return std::nullopt;
  std::string_view rest = range->substr(6);
  std::uint64_t start = 0;
  auto [after, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
  if (ec != std::errc() || start != have) return std::nullopt;
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::uint64_t total = 0;
  const std::string_view length = rest.substr(slash + 1);
  auto parsed = std::from_chars(length.data(), length.data() + length.size(), total);
  if (parsed.ec != std::errc()) return std::optional<std::uint64_t>{};
  return std::optional<std::uint64_t>{total};
}

// A validator that tells whether the file on the server is still the one the first bytes came
// from; a weak one cannot vouch for bytes, so it is not sent.
std::optional<std::string> validator_of(const infra::http::ResponseHead& head) {
  if (auto tag = head.header("etag"); tag && !tag->starts_with("W/")) return std::string(*tag);
  if (auto modified = head.header("last-modified")) return std::string(*modified);
  return std::nullopt;
}

// One attempt's body, appended to what earlier attempts wrote; a whole body in place of a range
// starts the file again.
class PackageSink final : public infra::http::BodySink {
 public:
  PackageSink(std::optional<infra::TempFile>& file, const fs::path& destination,
              std::uint64_t& have, std::optional<std::string>& validator, const PackageFetch& fetch)
      : file_(file), destination_(destination), have_(have), validator_(validator), fetch_(fetch) {}

  std::expected<void, std::string> on_head(const infra::http::ResponseHead& head) override {
    if (!head.success()) return std::unexpected(std::string("status"));
    std::optional<std::uint64_t> total = head.content_length;
    if (head.status == 206 && have_ > 0) {
      auto continued = continued_total(head, have_);
      if (!continued) {
        unusable_range_ = true;
        return std::unexpected(std::string("the server answered another range than asked for"));
      }
      total = *continued;
    } else {
      if (have_ > 0) {
        if (auto restarted = start_again(); !restarted) {
          write_error_ = restarted.error();
          return restarted;
        }
      }
      validator_ = validator_of(head);
    }
    if (total && *total > fetch_.max_bytes) return refuse();
    if (fetch_.on_start) fetch_.on_start(total, have_);
    return {};
  }

  std::expected<void, std::string> on_chunk(std::span<const char> chunk) override {
    if (chunk.size() > fetch_.max_bytes - have_) return refuse();
    if (auto written = file_->write(chunk); !written) {
      write_error_ = written.error();
      return std::unexpected(std::move(written.error()));
    }
    have_ += chunk.size();
    if (fetch_.on_chunk) fetch_.on_chunk(chunk);
    return {};
  }

  // What arrived is dropped and the file made anew, for a body from the beginning.
  std::expected<void, std::string> start_again() {
    file_->remove();
    file_.reset();
    have_ = 0;
    auto made = infra::TempFile::create_beside(destination_);
    if (!made) return std::unexpected(std::move(made.error()));
    file_.emplace(std::move(*made));
    return {};
  }

  bool too_large() const { return too_large_; }
  bool unusable_range() const { return unusable_range_; }
  const std::optional<std::string>& write_error() const { return write_error_; }

 private:
  std::unexpected<std::string> refuse() {
    too_large_ = true;
    return std::unexpected(std::string("body too large"));
  }

  std::optional<infra::TempFile>& file_;
  const fs::path& destination_;
  std::uint64_t& have_;
  std::optional<std::string>& validator_;
  const PackageFetch& fetch_;
  bool too_large_ = false;
  bool unusable_range_ = false;
  std::optional<std::string> write_error_;
};

std::unexpected<PackageFailure> failed(OnceFailure kind, std::string message = {}) {
  return std::unexpected(PackageFailure{OnceError{kind, std::move(message), 0}, std::nullopt});
}

// How an attempt that gave no whole body ended, and whether another one may get it.
struct Ending {
  OnceError error;
  bool retried = false;
};

Ending ending_of(const infra::http::TransferError& error, const PackageSink& sink) {
  if (sink.write_error()) return {{OnceFailure::write, *sink.write_error()}};
  if (sink.too_large()) return {{OnceFailure::too_large, {}}};
  if (sink.unusable_range()) return {{OnceFailure::broken, error.message}, true};
  if (!error.head) return {{OnceFailure::no_response, error.message}, true};
  if (!error.head->success())
    return {{OnceFailure::status, {}, error.head->status},
            infra::retry::is_retried_status(error.head->status)};
  return {{OnceFailure::broken, error.message}, true};
}

}  // namespace

std::expected<infra::TempFile, PackageFailure> fetch_package_file(
    const infra::http::Client& client, const PackageFetch& fetch, const fs::path& destination,
    std::optional<PartialPackage> from) {
  std::optional<infra::TempFile> file;
  std::uint64_t have = 0;
  std::optional<std::string> validator;
  if (from) {
    file.emplace(std::move(from->file));
    have = from->have;
    validator = std::move(from->validator);
  } else {
    auto made = infra::TempFile::create_beside(destination);
    if (!made) return failed(OnceFailure::create, std::move(made.error()));
    file.emplace(std::move(*made));
  }
  Ending last;
  for (unsigned attempt = 0; attempt < fetch.max_attempts; ++attempt) {
    if (attempt > 0) fetch.sleep(infra::retry::retry_wait(attempt - 1));
    // No bound on the whole transfer: the stall time-out ends one that stopped moving.
    infra::http::Request request{
        .url = fetch.url, .timeout = std::chrono::milliseconds(0), .stall_timeout = fetch.stall};
    if (have > 0) {
      request.headers.emplace_back("Range", "bytes=" + std::to_string(have) + "-");
      if (validator) request.headers.emplace_back("If-Range", *validator);
    }
    PackageSink sink(file, destination, have, validator, fetch);
    auto head = client.stream(request, sink);
    if (head && head->success()) {
      if (auto closed = file->close(); !closed)
        return failed(OnceFailure::write, std::move(closed.error()));
      return std::move(*file);
    }
    Ending ending = head ? Ending{{OnceFailure::status, {}, head->status},
                                  infra::retry::is_retried_status(head->status)}
                         : ending_of(head.error(), sink);
    // A range the server would not give as asked is fetched whole the next time.
    const auto& answered = head ? std::optional(*head) : head.error().head;
    if (sink.unusable_range() || (answered && answered->status == 416 && have > 0)) {
      if (auto restarted = sink.start_again(); !restarted)
        return failed(OnceFailure::write, std::move(restarted.error()));
      ending.retried = true;
    }
    last = std::move(ending);
    if (!last.retried) break;
  }
  PackageFailure failure{std::move(last.error), std::nullopt};
  if (last.retried && have > 0)
    failure.partial.emplace(PartialPackage{std::move(*file), have, std::move(validator)});
  return std::unexpected(std::move(failure));
}

}  // namespace shell::updater
