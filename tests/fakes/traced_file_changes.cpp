/*
 * Forks a child that runs the given body and follows it with ptrace, turning its file-changing
 * system calls into FileChange records. Such a call stops the child twice: at entry change_of
 * decodes the arguments into paths, and at exit the result is added and the callback decides
 * whether to go on or kill. record_file_changes collects the whole list that way, and
 * flushed_files replays a prefix of it to tell which files had their bytes flushed. Only the
 * forked thread itself is traced, so the body must make its changes there.
 */
#include "fakes/traced_file_changes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace fakes {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("traced child: " + what);
}

// readlink adds no terminating NUL, so the text is cut to the returned length; a link that cannot
// be read gives an empty string.
std::string link_target(const std::string& link) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

std::string proc(pid_t pid, const std::string& rest) {
  return "/proc/" + std::to_string(pid) + "/" + rest;
}

// The text at `address` in the child, read a page at a time up to its terminating NUL.
std::string child_text(pid_t pid, unsigned long long address) {
  std::string out;
  const unsigned long page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
  while (out.size() < PATH_MAX) {
    char buffer[4096];
    // A read stops at the page's end, as the next page may not be mapped and would spoil the
    // transfer: with 4096-byte pages, address 8176 is 4080 into its page, so 16 bytes are read.
    const std::size_t size = std::min<std::size_t>(sizeof buffer, page - address % page);
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    if (const auto end = got.find('\0'); end != std::string_view::npos)
      return out + std::string(got.substr(0, end));
    out += got;
    address += static_cast<unsigned long long>(n);
  }
  return out;
}

std::string descriptor_path(pid_t pid, long long fd) {
  return link_target(proc(pid, "fd/" + std::to_string(fd)));
}

// A path argument made absolute against its folder descriptor (AT_FDCWD: the working folder).
std::string path_at(pid_t pid, long long dirfd, unsigned long long address) {
  const std::string name = child_text(pid, address);
  if (name.starts_with('/')) return name;
  const std::string base = static_cast<int>(dirfd) == AT_FDCWD ? link_target(proc(pid, "cwd"))
                                                               : descriptor_path(pid, dirfd);
  return (std::filesystem::path(base) / name).lexically_normal().string();
}

// An open counts as a change only if it may make or empty the file; one that just opens for
// writing shows up later through its writes.
bool creates(unsigned long long flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }

// The change a call about to run makes, read while the child waits at its entry; none for a
// call that changes no file.
std::optional<FileChange> change_of(pid_t pid, const __ptrace_syscall_info& info) {
  const auto nr = static_cast<long>(info.entry.nr);
  const auto* a = info.entry.args;
  const auto at = [&](int dir, int name) {
    return path_at(pid, static_cast<long long>(a[dir]), a[name]);
  };
  const auto cwd = [&](int name) { return path_at(pid, AT_FDCWD, a[name]); };
  const auto fd = [&](int index) { return descriptor_path(pid, static_cast<long long>(a[index])); };
  const auto change = [](const char* call, std::string path, std::string to = {}) {
    FileChange c;
    c.call = call;
    c.path = std::move(path);
    c.to = std::move(to);
    return c;
  };
  switch (nr) {
    case SYS_open:
      if (!creates(a[1])) return std::nullopt;
      return change("open", cwd(0));
    case SYS_openat:
      if (!creates(a[2])) return std::nullopt;
      return change("openat", at(0, 1));
    case SYS_creat:
      return change("creat", cwd(0));
    case SYS_write:
      return change("write", fd(0));
    case SYS_pwrite64:
      return change("pwrite64", fd(0));
    case SYS_writev:
      return change("writev", fd(0));
    case SYS_pwritev:
      return change("pwritev", fd(0));
    // The destination descriptor is the third argument here, after the source and its offset,
    // while sendfile takes it first.
    case SYS_copy_file_range:
      return change("copy_file_range", fd(2));
    case SYS_sendfile:
      return change("sendfile", fd(0));
    case SYS_fallocate:
      return change("fallocate", fd(0));
    case SYS_ftruncate:
      return change("ftruncate", fd(0));
    case SYS_fsync:
      return change("fsync", fd(0));
    case SYS_fdatasync:
      return change("fdatasync", fd(0));
    case SYS_fchmod:
      return change("fchmod", fd(0));
    case SYS_truncate:
      return change("truncate", cwd(0));
    case SYS_mkdir:
      return change("mkdir", cwd(0));
    case SYS_rmdir:
      return change("rmdir", cwd(0));
    case SYS_unlink:
      return change("unlink", cwd(0));
    case SYS_chmod:
      return change("chmod", cwd(0));
    case SYS_mkdirat:
      return change("mkdirat", at(0, 1));
    case SYS_unlinkat:
      return change("unlinkat", at(0, 1));
    case SYS_fchmodat:
      return change("fchmodat", at(0, 1));
    case SYS_symlink:
      return change("symlink", cwd(1));
    case SYS_symlinkat:
      return change("symlinkat", at(1, 2));
    case SYS_link:
      return change("link", cwd(0), cwd(1));
    case SYS_linkat:
      return change("linkat", at(0, 1), at(2, 3));
    case SYS_rename:
      return change("rename", cwd(0), cwd(1));
    case SYS_renameat:
      return change("renameat", at(0, 1), at(2, 3));
    case SYS_renameat2: {
      FileChange c = change("renameat2", at(0, 1), at(2, 3));
      c.exchange = (a[4] & RENAME_EXCHANGE) != 0;
      return c;
    }
    default:
      return std::nullopt;
  }
}

// `path` under its new name after `from` became `to`; none when it was not under `from`.
std::optional<std::string> moved(const std::string& path, const std::string& from,
                                 const std::string& to) {
  // The added slash keeps siblings apart: after /a/b became /a/c, /a/b/x is now /a/c/x, while
  // /a/bx did not move.
  if (path == from) return to;
  if (path.starts_with(from + "/")) return to + path.substr(from.size());
  return std::nullopt;
}

}  // namespace

TracedEnd trace_file_changes(const std::function<void()>& body,
                             const std::function<TraceStep(const FileChange&)>& seen) {
  const pid_t child = ::fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    // Exit codes 120 and 121 tell the parent which step failed. _exit ends the copy without
    // running exit handlers inherited from the test process.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(120);
    ::raise(SIGSTOP);
    try {
      body();
    } catch (...) {
      ::_exit(121);
    }
    ::_exit(0);
  }
  int status = 0;
  // Options can be set only on a stopped child, so the parent first waits for the SIGSTOP the
  // child raised on itself.
  if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) fail("did not stop");
  // The child dies with this process, whatever ends the test.
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  std::optional<FileChange> entered;  // the change the call just entered makes
  int deliver = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) fail("cannot resume");
    deliver = 0;
    if (::waitpid(child, &status, 0) != child) fail("lost");
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) == 120) fail("ptrace is not allowed here");
      if (WEXITSTATUS(status) == 121) fail("the body threw");
      return TracedEnd::finished;
    }
    if (WIFSIGNALED(status)) fail("died of signal " + std::to_string(WTERMSIG(status)));
    if (!WIFSTOPPED(status)) continue;
    // With PTRACE_O_TRACESYSGOOD a system call stop reports SIGTRAP with bit 0x80 set, which tells
    // it from a real SIGTRAP sent to the child.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);  // the child's own signal goes on to it
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) fail("no call info");
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      // Set at each entry, even to none, so an exit is not paired with an older call. The paths
      // must be read now: once a folder is renamed, its descriptor's link in /proc shows the new
      // name.
      entered = change_of(child, info);
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_EXIT || !entered) continue;
    FileChange change = std::move(*entered);
    entered.reset();
    change.result = static_cast<long>(info.exit.rval);
    // The call has already taken effect, so a kill here leaves its change in place and stops the
    // child before its next one.
    if (seen(change) == TraceStep::go_on) continue;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return TracedEnd::killed;
  }
}

std::vector<FileChange> record_file_changes(const std::function<void()>& body) {
  std::vector<FileChange> out;
  trace_file_changes(body, [&](const FileChange& change) {
    out.push_back(change);
    return TraceStep::go_on;
  });
  return out;
}

std::set<std::string> flushed_files(const std::vector<FileChange>& changes, std::size_t count) {
  std::set<std::string> flushed;
  // Builds a fresh set, so that a path already renamed is not looked at again. With /d/tmp and
  // /d/cfg both flushed, a plain rename of tmp to cfg leaves just /d/cfg, now standing for tmp's
  // bytes; had only cfg been flushed, the set would end up empty.
  const auto rename_all = [&](const std::string& from, const std::string& to, bool exchange) {
    std::set<std::string> next;
    for (const auto& path : flushed) {
      if (auto there = moved(path, from, to))
        next.insert(*there);
      else if (auto back = exchange ? moved(path, to, from) : std::nullopt)
        next.insert(*back);
      else if (!moved(path, to, to))
        next.insert(path);  // a plain rename replaces what `to` was
    }
    flushed = std::move(next);
  };
  for (std::size_t i = 0; i < count && i < changes.size(); ++i) {
    const FileChange& c = changes[i];
    // A failed call is taken as changing nothing: an unlink that returned -ENOENT drops no path.
    if (c.result < 0) continue;
    // Mode changes, new folders and new links leave flushed bytes as they were. The last branch
    // takes the rest, so an openat that creates or empties, a write or an unlink drops the path
    // until a later flush.
    if (c.call == "fsync" || c.call == "fdatasync")
      flushed.insert(c.path);
    else if (c.call.starts_with("rename"))
      rename_all(c.path, c.to, c.exchange);
    else if (c.call != "fchmod" && c.call != "chmod" && c.call != "fchmodat" &&
             !c.call.starts_with("mkdir") && !c.call.starts_with("link") &&
             !c.call.starts_with("symlink"))
      flushed.erase(c.path);  // written, truncated or removed since its flush
  }
  return flushed;
}

}  // namespace fakes
