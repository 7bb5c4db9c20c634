#pragma once
// How a job says that it waits for another's hold of a lock (a removal of its version, a move
// of the game root, another Java install, another job on its instance): at once, in the console
// lines the job writes and, for an install or a launch, in its progress, or in an event of its
// own.
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/file_lock.hpp"

namespace services::game::job_waits {

// "{tag} Ожидание: {awaited}" in the console and a "download-progress" figure of `version_id`
// whose `waiting` says the same, then a figure without it once the wait is over, both naming the
// page's id of the calling thread's job (`job_id`); the download cancel ends the wait as it ends
// the install's downloads. `tag` is the install's ("[Vanilla]").
infra::file_lock::WaitWatch install_wait(app::EventSink& app, std::string_view tag,
                                         std::string version_id);

// A "job-waiting" event of `job` and `subject` whose `waiting` is "Ожидание: {awaited}", then
// one with it null once the wait is over, however it ended; the download cancel ends the wait.
// Each names the page's id of the calling thread's job. For the jobs that work on an instance or
// remove a version, which the page shows beside the job where it was asked for.
infra::file_lock::WaitWatch hold_wait(app::EventSink& app, std::string job, std::string subject);

// The same for a launch of `version_id`, tagged "[Launch]": the play screen shows the figure at
// its controls, whose cancel (the download cancel) ends the wait and the launch with it.
infra::file_lock::WaitWatch launch_wait(app::EventSink& app, std::string version_id);

// "[Java] Ожидание: {awaited}" in the console for a reinstall of Java runtimes; the download
// cancel ends the wait.
infra::file_lock::WaitWatch java_reinstall_wait(app::EventSink& app);

}  // namespace services::game::job_waits
