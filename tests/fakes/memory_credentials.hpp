#pragma once
// An in-memory credential store for unit tests: installed for the lifetime of the object, so
// the accounts store under test never reaches a keyring or a file.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/credential_store.hpp"

namespace fakes {

class MemoryCredentialStore final : public platform::credentials::Store {
 public:
  std::string_view backend() const override { return "memory"; }
  std::expected<std::optional<std::string>, std::string> read(std::string_view item) override {
    std::lock_guard lock(mutex_);
    if (refuse) return std::unexpected(std::string("store refused"));
    auto found = items_.find(std::string(item));
    if (found == items_.end()) return std::nullopt;
    return found->second;
  }
  std::expected<void, std::string> write(std::string_view item, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    if (refuse) return std::unexpected(std::string("store refused"));
    items_[std::string(item)] = std::string(secret);
    history.push_back(items_);
    return {};
  }
  std::expected<void, std::string> remove(std::string_view item) override {
    std::lock_guard lock(mutex_);
    if (refuse) return std::unexpected(std::string("store refused"));
    items_.erase(std::string(item));
    history.push_back(items_);
    return {};
  }
  // Every item's text, to look for a token.
  std::string all_text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [name, secret] : items_) out += name + "=" + secret + "\n";
    return out;
  }
  using Items = std::map<std::string, std::string>;
  Items items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  // Puts the items back as they were at some point, as a process that ended there left them.
  void restore(Items items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
  }
  bool refuse = false;
  // The items after every write and removal, in order.
  std::vector<Items> history;

 private:
  mutable std::mutex mutex_;
  Items items_;
};

class UseMemoryCredentials {
 public:
  UseMemoryCredentials() { platform::credentials::set_store_override(store); }
  ~UseMemoryCredentials() { platform::credentials::set_store_override(nullptr); }
  UseMemoryCredentials(const UseMemoryCredentials&) = delete;
  UseMemoryCredentials& operator=(const UseMemoryCredentials&) = delete;
  std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
};

}  // namespace fakes
