#pragma once
// Disks of FAT's rules over the test's own disk, through the seam of the calls by which files
// take their names (infra/disk_calls.hpp), for machines where no FAT or exFAT can be mounted.
// What a USB stick's FAT32 or exFAT answers, as seen on real ones through FUSE: no hard links
// (EPERM), no rename flags (EEXIST where something is there, else EINVAL), names with a
// character FAT refuses (:*?"<>|) refused, and optionally names that differ only in ASCII
// letter case taken for one, the name last placed keeping its spelling.
#include <functional>
#include <string>

#include "infra/disk_calls.hpp"

namespace fakes {

class FatRulesDisk : public infra::disk_calls::Calls {
 public:
  enum class Case { sensitive, insensitive };
  explicit FatRulesDisk(Case letter_case) : case_(letter_case), scoped_(*this) {}

  int rename_noreplace(int from_folder, const char* from, int to_folder, const char* to) override;
  int rename(int from_folder, const char* from, int to_folder, const char* to) override;
  int link(int from_folder, const char* from, int to_folder, const char* to) override;
  int lstat(const char* path, struct stat* st) override;

  // Called with the name a link was asked for, before the disk refuses it: where a test has
  // another file take that name meanwhile.
  std::function<void(const std::string& to)> on_link;

 private:
  // The name as this disk finds it: the last component spelled as its folder stores it.
  std::string found(int folder, const char* name);

  Case case_;
  infra::disk_calls::Scoped scoped_;
};

}  // namespace fakes
