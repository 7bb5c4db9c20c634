#pragma once
// The figures of one long copy: what it will copy (added up before it begins), what it has
// copied so far, told to a report at a steady pace, and the cancel that the copy looks at
// between its chunks.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace infra {

struct CopyCount {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

// The message of a copy that its cancel ended.
inline constexpr std::string_view COPY_CANCELLED = "Копирование отменено пользователем";

class CopyMeter {
 public:
  using Report = std::function<void(const CopyCount& done, const CopyCount& total)>;
  using Cancelled = std::function<bool()>;

  explicit CopyMeter(Report report = {}, Cancelled cancelled = {})
      : report_(std::move(report)), cancelled_(std::move(cancelled)) {}

  void set_total(CopyCount total);
  const CopyCount& total() const { return total_; }
  const CopyCount& done() const { return done_; }

  void add_bytes(std::uint64_t bytes);
  void add_file();
  // Figures moved on at once (a folder renamed whole on its disk).
  void add(const CopyCount& count);
  // The figures told now, whatever the pace (the first and the last).
  void report_now();
  bool cancelled() const { return cancelled_ && cancelled_(); }

 private:
  void report_at_pace();

  Report report_;
  Cancelled cancelled_;
  CopyCount total_;
  CopyCount done_;
  std::chrono::steady_clock::time_point last_report_{};
};

}  // namespace infra
