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

// `paths` are "/"-separated, below `folder`, in the order the import places them; one path given
// twice is one file. Each is first held against the files `placed` put in `folder` (the same
// import's unpack, not yet committed; check_not_taken), then all against each other. The refusal
// is write_file's for the first path that the disk takes for another file: it names that path,
// and the other in its message.
std::expected<void, WriteError> check_names_kept_apart(const std::filesystem::path& folder,
                                                       const std::vector<std::string_view>& paths,
                                                       const Writer* placed = nullptr);

}  // namespace infra::unpack
