#include "infra/copy_meter.hpp"

namespace infra {
namespace {

// Often enough for a bar that moves, seldom enough that thousands of small files do not flood
// the page with events.
constexpr auto kReportPace = std::chrono::milliseconds(100);

}  // namespace

void CopyMeter::set_total(CopyCount total) { total_ = total; }

void CopyMeter::add_bytes(std::uint64_t bytes) {
  done_.bytes += bytes;
  report_at_pace();
}

void CopyMeter::add_file() {
  done_.files += 1;
  report_at_pace();
}

void CopyMeter::add(const CopyCount& count) {
  done_.bytes += count.bytes;
  done_.files += count.files;
  report_at_pace();
}

void CopyMeter::report_now() {
  last_report_ = std::chrono::steady_clock::now();
  if (report_) report_(done_, total_);
}

void CopyMeter::report_at_pace() {
  if (!report_) return;
  if (std::chrono::steady_clock::now() - last_report_ < kReportPace) return;
  report_now();
}

}  // namespace infra
