// SPDX-License-Identifier: GPL-2.0-or-later
// Whose files the user may take at their word: the one rule that EXEC, the
// interpreter, the player and the menu program's settings all hold. What
// matters is who could have written what a file says and who chose to put
// it where it was looked for, so the rule looks at the opened descriptor
// and at every link on the way to it, not at the directories around it.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"

namespace host {
namespace {

// A group of the user's own (the user private group that umask 002 is
// made for): its write bit gives no one else anything. Its entry must say
// so: the user's name, and no member but the user.
bool own_group(gid_t gid) {
  if (gid != getegid()) return false;
  const passwd* pw = getpwuid(geteuid());
  const group* gr = getgrgid(gid);
  if (!pw || !gr || std::strcmp(pw->pw_name, gr->gr_name) != 0) return false;
  for (char** m = gr->gr_mem; *m; ++m)
    if (std::strcmp(*m, pw->pw_name) != 0) return false;
  return true;
}

// The names of a path, last one first, so that a link's own names can be
// put in front of what is left.
void push_names(std::vector<std::string>& pending, const std::string& path) {
  size_t end = path.size();
  while (end > 0) {
    size_t slash = path.rfind('/', end - 1);
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) pending.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

int open_root(bool absolute) {
  return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

constexpr int kMaxLinks = 40;  // as many as the kernel follows

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool owner_is_trusted(uid_t owner) {
  return owner == geteuid() || owner == 0;
}

bool others_can_write(const struct stat& st) {
  if (st.st_mode & S_IWOTH) return true;
  return (st.st_mode & S_IWGRP) && !own_group(st.st_gid);
}

int open_through_own_links(const std::string& path, int flags, mode_t mode, Walk& walk) {
  const bool keep_other = walk.keep_other;
  walk = Walk{};
  walk.keep_other = keep_other;
  std::vector<std::string> pending;
  push_names(pending, path);
  int dir = open_root(path.empty() || path[0] == '/');
  if (dir < 0) return -1;
  int links = 0, races = 0;
  auto fail = [&](int err) {
    ::close(dir);
    errno = err;
    return -1;
  };
  while (!pending.empty()) {
    std::string name = pending.back();
    if (name == ".") {
      pending.pop_back();
      continue;
    }
    bool last = pending.size() == 1;
    int fd = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return fail(err);
    }
    if (fd >= 0 && S_ISLNK(st.st_mode)) {
      char text[PATH_MAX];
      ssize_t n = owner_is_trusted(st.st_uid) ? readlinkat(fd, "", text, sizeof text - 1) : -1;
      ::close(fd);
      if (!owner_is_trusted(st.st_uid)) {
        walk.foreign_link = true;
        return fail(EACCES);
      }
      if (n <= 0 || ++links > kMaxLinks) return fail(n <= 0 ? ENOENT : ELOOP);
      text[n] = '\0';
      pending.pop_back();
      push_names(pending, text);
      if (text[0] == '/') {
        ::close(dir);
        if ((dir = open_root(true)) < 0) return -1;
      }
      continue;
    }
    if (!last) {
      if (fd < 0) return fail(errno);
      ::close(dir);
      if (!S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = ENOTDIR;
        return -1;
      }
      dir = fd;
      pending.pop_back();
      continue;
    }
    // The last name: only a plain file is opened for what it is wanted for
    // (a FIFO is never waited on, a device never touched), and only the file
    // just looked at; a missing one is made when asked.
    if (fd < 0 && (errno != ENOENT || !(flags & O_CREAT))) return fail(errno);
    if (fd >= 0 && !S_ISREG(st.st_mode)) {
      walk.not_a_file = true;
      walk.st = st;
      if (keep_other)
        walk.named = fd;
      else
        ::close(fd);
      return fail(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    }
    if (fd >= 0) ::close(fd);
    // An existing file is opened as it is; a new one only where none came
    // in between.
    int how = fd >= 0 ? flags & ~(O_CREAT | O_EXCL) : flags | O_EXCL;
    int real =
        openat(dir, name.c_str(), how | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    struct stat got {};
    if (real < 0 &&
        (errno == ELOOP || (fd < 0 && errno == EEXIST) || (fd >= 0 && errno == ENOENT)) &&
        ++races < kMaxLinks)
      continue;  // the name changed under us: look again
    if (real < 0) return fail(errno);
    if (fstat(real, &got) != 0 || !S_ISREG(got.st_mode) || (fd >= 0 && !same_file(st, got))) {
      ::close(real);
      if (++races < kMaxLinks && S_ISREG(got.st_mode)) continue;
      walk.not_a_file = !S_ISREG(got.st_mode);
      walk.st = got;
      return fail(EACCES);
    }
    if ((flags & O_PATH) == 0) fcntl(real, F_SETFL, fcntl(real, F_GETFL) & ~O_NONBLOCK);
    walk.created = fd < 0;
    walk.st = got;
    fstat(dir, &walk.dir_st);
    ::close(dir);
    return real;
  }
  return fail(EISDIR);  // the path names a directory
}

Control control_of_file(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return Control::kNotAFile;
  if (!owner_is_trusted(st.st_uid)) return Control::kOthers;
  if (others_can_write(st)) return Control::kWritable;
  // Another name of the file may lie where someone else chose to put it.
  if (st.st_nlink > 1 && st.st_uid != geteuid()) return Control::kLinked;
  return Control::kUsers;
}

// Why a path could not be opened; errno is that of the failed open.
static Control refusal_of(const Walk& walk) {
  return walk.foreign_link                     ? Control::kOthersLink
         : walk.not_a_file                     ? Control::kNotAFile
         : errno == ENOENT || errno == ENOTDIR ? Control::kMissing
                                               : Control::kUnreadable;
}

int open_to_read(const std::string& host_path, Control& verdict) {
  Walk walk;
  int fd = open_through_own_links(host_path, O_RDONLY, 0, walk);
  if (fd < 0) {
    verdict = refusal_of(walk);
    return -1;
  }
  verdict = control_of_file(walk.st);
  if (verdict != Control::kUsers) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int open_to_run(const std::string& host_path, Control& verdict) {
  Walk walk;
  int fd = open_through_own_links(host_path, O_RDONLY, 0, walk);
  if (fd < 0 && errno == EACCES && !walk.foreign_link && !walk.not_a_file)
    // A program the user may run but not read is run from a descriptor
    // that only names it.
    fd = open_through_own_links(host_path, O_PATH, 0, walk);
  if (fd < 0) {
    verdict = refusal_of(walk);
    return -1;
  }
  verdict = control_of_file(walk.st);
  // The system's programs have several names (perl, the compressors); a
  // second one only matters where someone else could have put it.
  if (verdict == Control::kLinked && walk.st.st_uid == 0 && !others_can_write(walk.dir_st))
    verdict = Control::kUsers;
  if (verdict != Control::kUsers) {
    ::close(fd);
    return -1;
  }
  return fd;
}

Control control_of(const std::string& host_path) {
  Control verdict;
  int fd = open_to_run(host_path, verdict);
  if (fd >= 0) ::close(fd);
  return verdict;
}

const char* control_reason(Control c) {
  switch (c) {
    case Control::kUsers: return "the user's own";
    case Control::kOthers: return "belongs to another user";
    case Control::kWritable: return "others may write it";
    case Control::kLinked: return "has another link, which someone else may have made";
    case Control::kOthersLink: return "reached through another user's link";
    case Control::kMissing: return "not found";
    case Control::kNotAFile: return "not a file";
    case Control::kUnreadable: return "cannot be read";
  }
  return "";
}

bool may_write_in_place(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

bool may_replace(const struct stat& st) {
  return st.st_uid == geteuid();
}

int open_to_write(const std::string& host_path, bool& stream) {
  stream = false;
  Walk walk;
  walk.keep_other = true;
  int fd = open_through_own_links(host_path, O_WRONLY | O_CREAT, 0666, walk);
  if (fd >= 0) {
    if (!walk.created && !may_write_in_place(walk.st)) {
      ::close(fd);
      errno = EACCES;
      return -1;
    }
    if (!walk.created && ftruncate(fd, 0) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return -1;
    }
    return fd;
  }
  if (walk.named < 0) return -1;
  const mode_t type = walk.st.st_mode & S_IFMT;
  if ((type != S_IFIFO && type != S_IFCHR && type != S_IFBLK) ||
      !owner_is_trusted(walk.st.st_uid)) {
    ::close(walk.named);
    errno = type == S_IFDIR ? EISDIR : EACCES;
    return -1;
  }
  // A FIFO or a device takes the bytes as they come, and is never cut: the
  // very one looked at is opened, a FIFO waiting for its reader.
  std::string again = "/proc/self/fd/" + std::to_string(walk.named);
  fd = ::open(again.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  int err = errno;
  ::close(walk.named);
  errno = err;
  stream = fd >= 0;
  return fd;
}

}  // namespace host

namespace dos {

bool user_controls(const char* path) {
  std::string host_path;
  if (host::resolve(path, host_path) != kOk) return false;
  host::Control verdict;
  int fd = host::open_to_read(host_path, verdict);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace dos
