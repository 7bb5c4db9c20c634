// The lock of an instance's writers: any id gets a lock file any disk can name, and while one
// writer holds it another is kept waiting or refused.
#include "app/instance_lock.hpp"

#include <gtest/gtest.h>

#include "fakes/temp_dir.hpp"

namespace {

namespace lock = app::instance_lock;

TEST(InstanceLock, AnyIdIsLockedByAFileAnyDiskCanName) {
  fakes::TempDir root;
  for (const std::string& id : {std::string("Ab3dE5fG7hJ9"), std::string("a:b*c?"),
                                std::string("Пак"), std::string(255, 'x')}) {
    SCOPED_TRACE(id);
    const std::string name = lock::lock_file(root.path(), id).filename().string();
    EXPECT_LE(name.size(), 100u);
    EXPECT_EQ(
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_"),
        std::string::npos)
        << name;

    auto held = lock::hold(root.path(), id, lock::Use::write,
                           infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE));
    ASSERT_TRUE(held) << held.error();
    auto other = lock::try_hold(root.path(), id);
    ASSERT_TRUE(other) << other.error();
    EXPECT_FALSE(*other) << "a second writer got in";
    *held = infra::UniqueFd();
    auto after = lock::try_hold(root.path(), id);
    ASSERT_TRUE(after) << after.error();
    EXPECT_TRUE(*after);
  }
  EXPECT_EQ(lock::lock_file(root.path(), "Ab3dE5fG7hJ9"),
            root.path() / ".quarnel-locks/instance-Ab3dE5fG7hJ9.lock");
  EXPECT_NE(lock::lock_file(root.path(), "a:b"), lock::lock_file(root.path(), "a_b"));
}

// Readers of the whole instance go together and keep its writers out; a writer keeps both out.
TEST(InstanceLock, ReadersGoTogetherAndKeepWritersOut) {
  fakes::TempDir root;
  const auto brief = infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE);
  auto first = lock::hold(root.path(), "id", lock::Use::read, brief);
  ASSERT_TRUE(first) << first.error();
  auto second = lock::hold(root.path(), "id", lock::Use::read, brief);
  ASSERT_TRUE(second) << second.error();
  auto writer = lock::try_hold(root.path(), "id");
  ASSERT_TRUE(writer) << writer.error();
  EXPECT_FALSE(*writer) << "a writer got in beside the readers";
  *first = infra::UniqueFd();
  *second = infra::UniqueFd();
  auto alone = lock::hold(root.path(), "id", lock::Use::write, brief);
  ASSERT_TRUE(alone) << alone.error();
  auto reader = lock::hold(root.path(), "id", lock::Use::read, infra::file_lock::brief_wait({}));
  EXPECT_EQ(
      reader ? "read" : reader.error(),
      "Не выполнено: сборка сейчас занята другой операцией. Повторите, когда это закончится.");
}

}  // namespace
