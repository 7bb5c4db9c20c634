#pragma once
// Every read of an environment variable by the program goes through `get`. Values loaded from
// .env files live in an overlay behind one lock, so no thread ever calls setenv (which races with
// getenv inside libc and libcurl). The real environment comes first: a .env file only fills in
// what whoever started the program left unset.
#include <optional>
#include <string>
#include <string_view>

namespace env {

enum class Override : bool { no, yes };

// The real environment's value when it has one, else the overlay's.
std::optional<std::string> get(std::string_view name);

// The variable as the program was started with it, never a value from a .env file: for values
// that may only come from whoever started the process.
std::optional<std::string> get_from_process(std::string_view name);

// Sets `name` in the overlay (which a variable of the real environment hides); with
// Override::no a variable that is already set (overlay or real environment) keeps its value.
void set(std::string_view name, std::string value, Override override);

// Forgets every overlay value (tests).
void reset_for_tests();

}  // namespace env
