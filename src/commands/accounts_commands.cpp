/*
 * Turns the page's calls about accounts into calls of the account store and of the Ely.by and
 * Microsoft sign-ins, and their outcomes into JSON answers or failure messages. Arguments are read
 * first, and TRY leaves the handler at the first bad one, so a service is reached only with
 * arguments of the right types. The handlers keep no state of their own; those that start a
 * sign-in or take the OAuth callback also pass on the application handle from the context. Store
 * commands run inside the dispatch call, sign-in and sign-out commands on worker threads.
 */
#include "commands/accounts_commands.hpp"

#include "commands/results.hpp"
#include "infra/try.hpp"
#include "services/auth/ely/callback_server.hpp"
#include "services/auth/ely/ely_account.hpp"
#include "services/auth/ely/oauth_callback.hpp"
#include "services/auth/microsoft/code_exchange.hpp"
#include "services/auth/microsoft/redirect_listener.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace commands {
namespace {

namespace accounts = services::game::accounts;
namespace ely = services::auth::ely;

// The page sees the account's identity and which tokens it holds, never a token itself.
Result get_profile(const Args&, const Context&) {
  const auto profile = TRY(accounts::get_profile());
  // The view is made before anything becomes JSON; the profile itself must not go to answer_of the
  // way the other handlers' results do.
  return json::to_document(models::launcher_account::ProfileView::of(profile));
}

Result set_profile(const Args& args, const Context&) {
  const auto nickname = TRY(args.required<std::string>("nickname"));
  return answer_of(accounts::set_profile(nickname));
}

Result list_launcher_accounts(const Args&, const Context&) {
  return answer_of(accounts::list_launcher_accounts());
}

Result add_launcher_account(const Args& args, const Context&) {
  // A missing key and an explicit null both give an empty optional, while "" arrives as a present
  // but empty nickname.
  const auto nickname = TRY(args.optional<std::string>("nickname"));
  return answer_of(accounts::add_launcher_account(nickname));
}

Result switch_launcher_account(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("accountId"));
  return answer_of(accounts::switch_launcher_account(id));
}

Result remove_launcher_account(const Args& args, const Context&) {
  const auto id = TRY(args.required<std::string>("accountId"));
  return answer_of(accounts::remove_launcher_account(id));
}

Result handle_oauth_callback(const Args& args, const Context& context) {
  // The keys are read in turn, so a call with neither of them names the first: "invalid args
  // `code` for command `handle_oauth_callback`: command handle_oauth_callback missing required key
  // code".
  const auto code = TRY(args.required<std::string>("code"));
  const auto state = TRY(args.required<std::string>("state"));
  return answer_of(ely::handle_oauth_callback_internal(context.app, code, state));
}

Result start_ms_oauth(const Args& args, const Context& context) {
  const auto language = TRY(args.optional<std::string>("language"));
  return answer_of(services::auth::microsoft::start_ms_oauth(context.app, language));
}

Result start_ely_oauth(const Args&, const Context& context) {
  return answer_of(ely::start_ely_oauth(context.app));
}

Result ms_logout(const Args&, const Context&) {
  return answer_of(services::auth::microsoft::ms_logout());
}

Result ely_login_with_password(const Args& args, const Context&) {
  const auto username = TRY(args.required<std::string>("username"));
  const auto password = TRY(args.required<std::string>("password"));
  // Read as text, which keeps a leading zero as in "012345"; a missing or null key means that no
  // one-time code was given.
  const auto totp = TRY(args.optional<std::string>("totpToken"));
  return answer_of(ely::ely_login_with_password(username, password, totp));
}

Result refresh_ely_session(const Args&, const Context&) {
  return answer_of(ely::refresh_ely_session());
}

Result ely_logout(const Args&, const Context&) { return answer_of(ely::ely_logout()); }

}  // namespace

void register_accounts_commands(CommandTable& table) {
  table.add("get_profile", Kind::sync, get_profile);
  table.add("set_profile", Kind::sync, set_profile);
  table.add("list_launcher_accounts", Kind::sync, list_launcher_accounts);
  table.add("add_launcher_account", Kind::sync, add_launcher_account);
  table.add("switch_launcher_account", Kind::sync, switch_launcher_account);
  table.add("remove_launcher_account", Kind::sync, remove_launcher_account);
  table.add("start_ms_oauth", Kind::async, start_ms_oauth);
  // Nine characters, exactly shortest_name, so this name just passes the length check of add(); a
  // shorter one would be refused and the command not found.
  table.add("ms_logout", Kind::async, ms_logout);
  table.add("start_ely_oauth", Kind::async, start_ely_oauth);
  table.add("handle_oauth_callback", Kind::async, handle_oauth_callback);
  table.add("ely_login_with_password", Kind::async, ely_login_with_password);
  table.add("refresh_ely_session", Kind::async, refresh_ely_session);
  table.add("ely_logout", Kind::async, ely_logout);
}

}  // namespace commands
