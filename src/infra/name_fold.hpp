#pragma once
// One key for names that a disk may take for one name. Disks that ignore letter case compare
// through an upper-case table or through case folding, normalising disks ignore how a letter is
// composed, and FAT drops the dots and spaces that end a name: the key does all of that (upper
// case, then NFKC with case folding, then each component's trailing dots and spaces dropped).
// Two names with different keys are two names on every disk; two with one key may still be two,
// so a shared key only says that the disk must be asked.
#include <cstdint>
#include <string>
#include <string_view>

namespace infra {

// The folded spelling of a "/"-separated path, as UTF-8; ill-formed UTF-8 counts as U+FFFD. Plain
// ASCII comes out in lower case, with each component's trailing dots and spaces dropped.
std::string name_fold_text(std::string_view path);

// The hash of the folded spelling.
std::uint64_t name_fold_key(std::string_view path);

}  // namespace infra
