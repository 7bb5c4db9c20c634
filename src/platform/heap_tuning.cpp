#include "platform/heap_tuning.hpp"

#include <malloc.h>

namespace platform {

void keep_freed_heap_for_reuse() { mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024); }

}  // namespace platform
