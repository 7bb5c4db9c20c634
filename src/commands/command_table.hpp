#pragma once
// The named commands of the page: each with its kind and handler, registered by its subsystem.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/args.hpp"
#include "commands/context.hpp"
#include "json/record.hpp"

namespace commands {

// Synchronous commands run inside the dispatch call; asynchronous ones on a worker thread;
// `in_order` ones on a worker thread too, but one at a time in the order of their calls (saves
// of one record, where a later call must not land before an earlier one).
enum class Kind : std::uint8_t { sync, async, in_order };

// A handler's answer: the JSON value for the page (null when there is nothing to say), or the
// message the page's call fails with. Ordered, so records keep their declared key order.
using Result = std::expected<json::Document, std::string>;
using Handler = std::function<Result(const Args& args, const Context& context)>;

struct Command {
  std::string name;
  Kind kind;
  Handler handler;
};

// Every command name has between 9 and 38 characters.
inline constexpr std::size_t shortest_name = 9;
inline constexpr std::size_t longest_name = 38;

class CommandTable {
 public:
  // Registers one command. A repeated name or one of impossible length is refused and listed
  // in registration_errors(), which the registry's test requires to be empty.
  void add(std::string_view name, Kind kind, Handler handler);

  // The command with exactly this name (byte for byte), or null.
  const Command* find(std::string_view name) const;

  std::size_t size() const { return by_name_.size(); }
  std::vector<const Command*> commands() const;
  const std::vector<std::string>& registration_errors() const { return errors_; }

 private:
  std::map<std::string, Command, std::less<>> by_name_;
  std::vector<std::string> errors_;
};

}  // namespace commands
