#pragma once
// The process-wide download cancel flag, polled by every download loop.
#include <atomic>

namespace services::game::runtime {

inline std::atomic<bool> CANCEL_DOWNLOAD{false};

inline bool download_cancelled() { return CANCEL_DOWNLOAD.load(); }
inline void reset_download_cancel_flag() { CANCEL_DOWNLOAD.store(false); }

}  // namespace services::game::runtime
