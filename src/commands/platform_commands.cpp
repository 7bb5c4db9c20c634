/*
 * Gives the page access to the stored platform tokens, the linking of an identity and the API's
 * base URL. The token commands go straight to the account store and keep no copy here, so each
 * read reflects what the store holds at that moment.
 */
#include "commands/platform_commands.hpp"

#include "commands/results.hpp"
#include "infra/api_base.hpp"
#include "infra/try.hpp"
#include "services/auth/identity_link.hpp"
#include "services/game/accounts/platform_tokens.hpp"

namespace commands {
namespace {

namespace accounts = services::game::accounts;

// Synchronous, so the page's writes and removals reach the store in the order it sent them.
Result get_platform_tokens(const Args&, const Context&) {
  return answer_of(accounts::read_platform_tokens());
}

// Both tokens are read before the store is touched, so a call with just one of them fails and
// leaves the stored pair as it was.
Result set_platform_tokens(const Args& args, const Context&) {
  const auto access = TRY(args.required<std::string>("accessToken"));
  const auto refresh = TRY(args.required<std::string>("refreshToken"));
  return answer_of(accounts::write_platform_tokens(access, refresh));
}

Result remove_platform_tokens(const Args&, const Context&) {
  return answer_of(accounts::remove_platform_tokens());
}

Result link_platform_identity(const Args& args, const Context&) {
  const auto provider = TRY(args.required<std::string>("provider"));
  return answer_of(services::auth::link_platform_identity(provider));
}

Result get_platform_api_base(const Args&, const Context&) {
  // The base is answered as a plain JSON string, with no error path.
  return json::Document(infra::api_base::platform_api_base());
}

}  // namespace

void register_platform_commands(CommandTable& table) {
  table.add("get_platform_tokens", Kind::sync, get_platform_tokens);
  table.add("set_platform_tokens", Kind::sync, set_platform_tokens);
  table.add("remove_platform_tokens", Kind::sync, remove_platform_tokens);
  table.add("get_platform_api_base", Kind::sync, get_platform_api_base);
  // The only one left to a worker, so it has no fixed order against the token calls: one sent
  // after it may be done first.
  table.add("link_platform_identity", Kind::async, link_platform_identity);
}

}  // namespace commands
