#pragma once
// Stopping the launcher's game on the user's request.
namespace services::game::launcher::process {

// Clears the recorded id and kills that game's process; the exit watcher then reports its end.
// Does nothing when no game is recorded or it has already gone (whatever now has its id).
void stop_game();

}  // namespace services::game::launcher::process
