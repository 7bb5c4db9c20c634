#pragma once
// Several commands of quarnel-invoke run side by side in one process, as the page runs its
// jobs: each is dispatched at once on a thread of its own (a synchronous one runs there, where
// the page would run it on the window's thread), and each answer is printed on standard output
// as it comes, as one line {"label":…,"ok":true,"value":…} or {"label":…,"ok":false,"error":…}.
#include <vector>

#include "commands/dispatcher.hpp"
#include "headless_app_handle.hpp"
#include "invoke_options.hpp"

namespace quarnel_invoke {

struct SeveralOutcome {
  bool all_answered = false;  // false: the deadline passed first
  bool all_succeeded = false;
};

SeveralOutcome run_several(const commands::Dispatcher& dispatcher,
                           const std::vector<LabelledCommand>& several,
                           HeadlessAppHandle::Deadline deadline, Secrets secrets);

}  // namespace quarnel_invoke
