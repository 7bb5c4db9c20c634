/*
 * Holds the commands in a map sorted by name, filled by add() and read by find(); a refused
 * registration does not stop the others but is noted in errors_.
 */
#include "commands/command_table.hpp"

namespace commands {

void CommandTable::add(std::string_view name, Kind kind, Handler handler) {
  if (name.size() < shortest_name || name.size() > longest_name) {
    errors_.push_back("command name `" + std::string(name) + "` has an impossible length");
    return;
  }
  if (!handler) {
    errors_.push_back("command `" + std::string(name) + "` has no handler");
    return;
  }
  auto [it, inserted] =
      by_name_.try_emplace(std::string(name), Command{std::string(name), kind, std::move(handler)});
  // try_emplace keeps the first registration, so the second handler is dropped.
  if (!inserted) errors_.push_back("command `" + std::string(name) + "` is registered twice");
}

const Command* CommandTable::find(std::string_view name) const {
  // Same bounds as in add(), so no registered name is missed.
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &it->second;
}

std::vector<const Command*> CommandTable::commands() const {
  std::vector<const Command*> out;
  out.reserve(by_name_.size());
  // Pointers into the map's nodes, which later insertions do not move.
  for (const auto& [name, command] : by_name_) out.push_back(&command);
  return out;
}

}  // namespace commands
