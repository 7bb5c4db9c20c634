#pragma once
// The stable UUID of an offline player, derived from the player name alone so that the same
// name gets the same UUID (and so the same worlds' player data) on every machine.
#include <cstdint>
#include <string>
#include <string_view>

namespace services::game::runtime::launch_prep {

// SipHash-1-3 with a zero key over the bytes.
std::uint64_t siphash13(std::string_view bytes);

// 36 characters, lower-case and dashed; "abc" gives 7164539a-0cff-4ff7-b164-539aacff71cb.
std::string offline_uuid_from_username(std::string_view name);

}  // namespace services::game::runtime::launch_prep
