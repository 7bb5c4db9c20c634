#pragma once
// The journal of a game-root move: the two roots, then every step written down before it is
// taken, so that a move that a killed process left half done can be finished or put back at the
// next start. A record is three fields each ended by a NUL byte (a path may hold any other
// byte); a record that the kill cut short is dropped, as its step was never begun.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "infra/unique_fd.hpp"

namespace app::move_journal {

struct Step {
  // `moved`: `from` renamed or copied to `to`, where nothing was before; `made`: the folder
  // `from` made where nothing was (`to` empty).
  enum class Kind { moved, made };
  Kind kind = Kind::moved;
  std::filesystem::path from;
  std::filesystem::path to;
};

struct Recorded {
  std::filesystem::path source_root;
  std::filesystem::path target_root;
  std::vector<Step> steps;
};

class Journal {
 public:
  // A new journal at `file` for a move from `source_root` to `target_root`; one left there
  // before is replaced, so it must have been dealt with first.
  static std::expected<Journal, std::string> begin(const std::filesystem::path& file,
                                                   const std::filesystem::path& source_root,
                                                   const std::filesystem::path& target_root);
  std::expected<void, std::string> write(const Step& step);
  // The move is over, finished or put back.
  void remove();

 private:
  Journal(std::filesystem::path file, infra::UniqueFd fd)
      : file_(std::move(file)), fd_(std::move(fd)) {}
  std::expected<void, std::string> write_record(std::string_view kind,
                                                const std::filesystem::path& a,
                                                const std::filesystem::path& b);
  std::filesystem::path file_;
  infra::UniqueFd fd_;
};

// The journal at `file`, none when there is none; one that names no roots is none too.
std::expected<std::optional<Recorded>, std::string> read(const std::filesystem::path& file);

// Removes the journal at `file`; a failure is the system's text.
std::expected<void, std::string> remove(const std::filesystem::path& file);

}  // namespace app::move_journal
