#pragma once
// "Whichever comes first" for the bridge's waits: runs the branches together on the loop and
// returns the index of the one that ended first, after the others have been cancelled and have
// ended. Branches keep their own results (an accepted socket, a read) in the caller's state, so
// a branch that finished at the same moment loses nothing.
#include <asio/co_spawn.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <tuple>

namespace services::game::runtime::lan_bridge {

template <class... Branches>
asio::awaitable<std::size_t> first_of(Branches... branches) {
  auto ex = co_await asio::this_coro::executor;
  auto outcome = co_await asio::experimental::make_parallel_group(
                     asio::co_spawn(ex, std::move(branches), asio::experimental::deferred)...)
                     .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  co_return std::get<0>(outcome)[0];
}

}  // namespace services::game::runtime::lan_bridge
