/*
 * Builds a signed software release and serves it from fake endpoints. tar_gz turns a list of
 * entries into package bytes, MinisignKey signs a file on disk by running the minisign program,
 * and release_manifest joins the package's address and signature in JSON. ReleaseEndpointsFake
 * hands out the package and the manifest; serve_package returns the address the manifest needs, so
 * it comes first. The key and signature steps need minisign on the PATH.
 */
#include "fakes/update_release_fake.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "fakes/temp_dir.hpp"
#include "infra/base64.hpp"

extern char** environ;

namespace fakes {
namespace fs = std::filesystem;
namespace {

// Waits for the program and throws unless it exits with 0; death by a signal counts as failure.
// args needs at least two elements, as the error text quotes the second. argv points into its
// strings, so they must stay alive and unchanged in size until the spawn.
void run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // minisign tells where it saved keys and how to verify: nothing a test log needs.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (started != 0) throw std::runtime_error("cannot start " + args.front());
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args.front() + " failed: " + args[1]);
}

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The write callback for libarchive: out is the std::string given to archive_write_open, and
// returning the full length says that all bytes were taken.
la_ssize_t append(archive*, void* out, const void* buffer, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// A ustar hard link entry ('1') naming `link_to`, followed by the bytes it carries (a pax
// reader takes a link with data as a plain file that is also a link).
std::string hard_link_record(const PackageEntry& e) {
  std::string header(512, '\0');
  // Overwrites in place, so the header stays 512 bytes and text longer than its field is cut;
  // untouched bytes remain NUL and end the shorter texts.
  auto put = [&header](std::size_t at, std::size_t width, const std::string& text) {
    header.replace(at, std::min(width, text.size()), text.substr(0, width));
  };
  auto octal = [](unsigned long value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*lo", digits, value);
    return std::string(text);
  };
  put(0, 100, e.name);
  put(100, 8, octal(static_cast<unsigned long>(e.mode), 7));
  put(108, 8, octal(0, 7));
  put(116, 8, octal(0, 7));
  // Eleven octal digits leave the field's twelfth byte as NUL: 10 bytes of contents give
  // 00000000012.
  put(124, 12, octal(e.contents.size(), 11));
  put(136, 12, octal(0, 11));
  // The checksum counts its own field as eight spaces, so they must be there before the bytes are
  // summed.
  put(148, 8, std::string(8, ' '));
  header[156] = '1';
  put(157, 100, e.link_to);
  // The length 6 takes in the literal's NUL, which belongs to the ustar magic.
  put(257, 6, std::string("ustar", 6));
  put(263, 2, "00");
  unsigned long sum = 0;
  for (unsigned char c : header) sum += c;
  put(148, 8, octal(sum, 6) + std::string(1, '\0') + " ");
  std::string record = header + e.contents;
  // Rounds up to whole 512-byte blocks, where the next entry must begin: 5 bytes of contents make
  // 517, padded to 1024.
  record.resize((record.size() + 511) / 512 * 512, '\0');
  return record;
}

}  // namespace

MinisignKey::MinisignKey(const fs::path& folder) : folder_(folder) {
  fs::create_directories(folder_);
  // -W keeps the secret key without a password, so neither this nor a later signing stops to ask
  // for one; -f replaces keys already there.
  run({"minisign", "-G", "-W", "-f", "-p", (folder_ / "key.pub").string(), "-s",
       (folder_ / "key.sec").string()});
}

std::string MinisignKey::public_key_base64() const {
  return infra::base64::encode(read_file(folder_ / "key.pub"));
}

std::string MinisignKey::sign_base64(const fs::path& file, const std::string& trusted_comment,
                                     bool legacy) const {
  const fs::path signature = folder_ / (file.filename().string() + ".minisig");
  std::vector<std::string> args{"minisign", "-S",           "-s", (folder_ / "key.sec").string(),
                                "-m",       file.string(),  "-x", signature.string(),
                                "-t",       trusted_comment};
  if (legacy) args.push_back("-l");
  run(args);
  return infra::base64::encode(read_file(signature));
}

std::string tar_gz(const std::vector<PackageEntry>& entries) {
  // The tar is made plain first, so that a hard link the writer would not make (it drops the
  // bytes one carries) can go between its entries; then it is compressed whole.
  std::string plain;
  std::unique_ptr<archive, WriterFree> writer(archive_write_new());
  archive_write_set_format_pax_restricted(writer.get());
  // Zero turns off blocking, so each entry reaches plain as it is written and a hard link record
  // appended by hand falls in its right place.
  archive_write_set_bytes_per_block(writer.get(), 0);
  archive_write_open(writer.get(), &plain, nullptr, append, nullptr);
  for (const auto& e : entries) {
    if (e.kind == PackageEntry::Kind::hardlink) {
      plain += hard_link_record(e);
      continue;
    }
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_perm(entry.get(), e.mode);
    if (e.kind == PackageEntry::Kind::folder) {
      archive_entry_set_filetype(entry.get(), AE_IFDIR);
    } else if (e.kind == PackageEntry::Kind::symlink) {
      archive_entry_set_filetype(entry.get(), AE_IFLNK);
      archive_entry_set_symlink(entry.get(), e.contents.c_str());
    } else {
      archive_entry_set_filetype(entry.get(), AE_IFREG);
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.contents.size()));
    }
    archive_write_header(writer.get(), entry.get());
    if (e.kind == PackageEntry::Kind::file)
      archive_write_data(writer.get(), e.contents.data(), e.contents.size());
    // Finishing pads the entry to a full block, so a hand-made record can follow at once.
    archive_write_finish_entry(writer.get());
  }
  archive_write_close(writer.get());

  std::string out;
  std::unique_ptr<archive, WriterFree> gzip(archive_write_new());
  archive_write_add_filter_gzip(gzip.get());
  // The raw format stores a single regular entry without any header, so the output is just the
  // gzip of the tar.
  archive_write_set_format_raw(gzip.get());
  archive_write_open(gzip.get(), &out, nullptr, append, nullptr);
  std::unique_ptr<archive_entry, EntryFree> whole(archive_entry_new());
  archive_entry_set_filetype(whole.get(), AE_IFREG);
  archive_entry_set_size(whole.get(), static_cast<la_int64_t>(plain.size()));
  archive_write_header(gzip.get(), whole.get());
  archive_write_data(gzip.get(), plain.data(), plain.size());
  // Closing flushes the last compressed bytes into out; until then the package is incomplete.
  archive_write_close(gzip.get());
  return out;
}

std::string tar_gz_of_folder(const fs::path& folder) {
  std::vector<PackageEntry> entries;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    PackageEntry e;
    e.name = item.path().lexically_relative(folder).string();
    e.mode = static_cast<int>(fs::status(item.path()).permissions() & fs::perms::mask);
    if (item.is_directory())
      e.kind = PackageEntry::Kind::folder;
    else
      e.contents = read_file(item.path());
    entries.push_back(std::move(e));
  }
  return tar_gz(entries);
}

std::string release_manifest(const std::string& version, const std::string& url,
                             const std::string& signature_base64, const std::string& notes) {
  return nlohmann::json{
      {"version", version},
      {"notes", notes},
      {"pub_date", "2025-01-02T03:04:05Z"},
      {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature_base64}}}}},
  }
      .dump(2);
}

std::string ReleaseEndpointsFake::serve_package(const std::string& name,
                                                const std::string& package) {
  const std::string path = "/download/" + name;
  repository.on_get(path, {Reply::ok(package)});
  return repository.url(path);
}

void ReleaseEndpointsFake::serve_manifest(const std::string& manifest) {
  Reply reply = Reply::ok(manifest);
  reply.content_type = "application/json";
  // The same manifest answers on both servers, so a client may ask either.
  repository.on_get(REPOSITORY_PATH, {reply});
  api.on_get(API_PATH, {reply});
}

}  // namespace fakes
