/*
 * Draws letters and digits from a Mersenne Twister that each thread seeds once from
 * std::random_device, so threads share no engine state and need no lock.
 */
#include "infra/random_id.hpp"

#include <random>
#include <string_view>

namespace infra {

std::string random_alphanumeric(std::size_t length) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string id(length, ' ');
  for (char& c : id) c = kAlphabet[pick(engine)];
  return id;
}

}  // namespace infra
