/*
 * Checks how an installed runtime file is judged and how its execute permissions are changed. The
 * first tests put verify_cache through combinations of size and SHA-1, including the absent values
 * that switch a check off, and through files at and just past the size bound. The last one follows
 * the permission bits of one file through set_executable and ensure_executable.
 */
#include "java_runtime/file_check.hpp"

#include <gtest/gtest.h>

#include "fakes/sparse_file.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/body_bounds.hpp"
#include "infra/debug_form.hpp"
#include "java_runtime/runtime_server.hpp"

namespace {

namespace fs = std::filesystem;
using namespace java_runtime;

TEST(VerifyCache, SizeAndSha1Rules) {
  fakes::TempDir dir;
  const fs::path file = dir / "f";
  const std::string body = "runtime bytes";
  const std::string sha = runtime_tests::sha1_of(body);
  std::string upper = sha;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_EQ(verify_cache(file, body.size(), sha), false);  // missing
  fakes::write_file(file, body);
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string sha1;
    bool valid;
  } cases[] = {
      {"match", body.size(), sha, true},
      {"letter case does not matter", body.size(), upper, true},
      {"size differs", body.size() + 1, sha, false},
      {"size 0 is not checked", 0, sha, true},
      {"sha differs", body.size(), std::string(40, '0'), false},
      {"shorter sha never matches", body.size(), sha.substr(0, 39), false},
      {"no sha, known size", body.size(), "", true},
      {"no sha, no size", 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify_cache(file, c.size, c.sha1), c.valid);
  }
  fakes::write_file(file, "");
  EXPECT_EQ(verify_cache(file, 0, runtime_tests::sha1_of("")), false);  // empty never passes
  fs::create_directories(dir / "folder");
  // A folder is no valid file, even with no size or digest to compare.
  EXPECT_EQ(verify_cache(dir / "folder", 0, ""), false);
}

// A runtime file is hashed within the bound of what its download may bring: one of exactly that
// size is checked by its digest, one a byte larger is not the file listed, whatever its digest.
TEST(VerifyCache, AFilePastARuntimeFilesBoundIsNotTheFileListed) {
  fakes::TempDir dir;
  const fs::path file = dir / "lib/modules";
  const std::uint64_t bound = infra::body_bounds::MAX_RUNTIME_FILE_BYTES;
  static_assert(infra::body_bounds::MAX_RUNTIME_FILE_BYTES == 512ull << 20,
                "the digests below are of 512 MiB of zero bytes and of one byte more");
  const struct {
    std::uint64_t size;
    const char* sha1;
    bool valid;
  } cases[] = {
      {bound, "5b088492c9f4778f409b7ae61477dec124c99033", true},
      {bound + 1, "3e1bb536d18494c32e66ef9f479d65bbe0d863de", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    fakes::sparse_file(file, c.size);
    // The size is passed as 0, unchecked, and each digest belongs to its file, so the larger file
    // can fail by the bound alone.
    EXPECT_EQ(verify_cache(file, 0, c.sha1), c.valid);
  }
}

TEST(ExecuteBits, SetClearAndEnsure) {
  fakes::TempDir dir;
  const fs::path file = dir / "java";
  fakes::write_file(file, "x");
  fs::permissions(file, fs::perms(0640), fs::perm_options::replace);

  ASSERT_TRUE(set_executable(file, Execute::on));
  // Turning it on adds the bit for owner, group and others: 0640 | 0111 = 0751. Turning it off
  // takes the same three away.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0751));
  ASSERT_TRUE(set_executable(file, Execute::off));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));

  testing::internal::CaptureStderr();
  // One capture spans both calls, so the single expected line shows that the second call printed
  // nothing.
  ASSERT_TRUE(ensure_executable(file));
  ASSERT_TRUE(ensure_executable(file));  // already set: nothing to say
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Java] Выставлен флаг исполнения для " +
                infra::debug_form::debug_quoted(file.string()) + "\n");
  // Unlike set_executable, this adds the owner's bit alone: 0640 becomes 0740.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0740));

  auto missing = ensure_executable(dir / "a\"b\\c");
  ASSERT_FALSE(missing);
  // The path is quoted with escapes: the name a"b\c is printed as a\"b\\c.
  EXPECT_EQ(missing.error(), "Файл не найден: \"" + dir.path().string() + "/a\\\"b\\\\c\"");
  EXPECT_FALSE(set_executable(dir / "none", Execute::on));
}

}  // namespace
