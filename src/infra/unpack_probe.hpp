#pragma once
// Whether a disk keeps apart the files an import will place, asked before any of them is fetched
// or written. Two names of one fold key may be one file on this disk or two (name_fold.hpp), and
// only the disk can tell, by placing them: so each name whose key a name of another spelling
// shares is placed as an empty file, by the unpack's own rule, in a folder of the program's own
// inside the folder they are meant for, and that folder is removed again at once. Names whose
// keys are their own cost no call to the disk.
#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "infra/unpack_writer.hpp"

namespace infra::unpack {

// One file an import will place: its "/"-separated path below the folder, and which file it is
// (a download's own name), so that two files meant for one path are told from one file listed
// twice.
struct ListedFile {
  std::string_view path;
  std::string_view what;
};

// `files` in the order the import places them. A path given twice for one file (the same
// `what`) is one file; given for two, it refuses the import by its path, its message naming both:
// "{what} и {what} легли бы в один файл". Each path is then held against the files `placed` put
// in `folder` (the same import's unpack, not yet committed; check_not_taken), then all against
// each other. That refusal is write_file's for the first path that the disk takes for another
// file: it names that path, and the other in its message.
std::expected<void, WriteError> check_names_kept_apart(const std::filesystem::path& folder,
                                                       const std::vector<ListedFile>& files,
                                                       const Writer* placed = nullptr);
// The same for paths that each name one file, whichever lists it.
std::expected<void, WriteError> check_names_kept_apart(const std::filesystem::path& folder,
                                                       const std::vector<std::string_view>& paths,
                                                       const Writer* placed = nullptr);

}  // namespace infra::unpack
