/*
 * Counts reported changes and kills at the `kill_after`-th: with 3, two go on.
 */
#include "fakes/killed_after_change.hpp"

namespace fakes {

TracedEnd run_killed_after_change(int kill_after, const std::function<void()>& body) {
  int changes = 0;
  return trace_file_changes(body, [&](const FileChange&) {
    return ++changes < kill_after ? TraceStep::go_on : TraceStep::kill;
  });
}

}  // namespace fakes
