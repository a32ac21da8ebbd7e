// Whose files may run as the user: the one rule that EXEC, the interpreter
// and the launcher all hold.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"

namespace host {
namespace {

// A group of the user's own (the user private group that umask 002 is
// made for): its write bit gives no one else anything.
bool own_group(gid_t gid) {
  if (gid != getegid()) return false;
  const passwd* pw = getpwuid(geteuid());
  const group* gr = getgrgid(gid);
  if (!pw || !gr || std::strcmp(pw->pw_name, gr->gr_name) != 0) return false;
  for (char** m = gr->gr_mem; *m; ++m)
    if (std::strcmp(*m, pw->pw_name) != 0) return false;
  return true;
}

// Every directory from `dir` (absolute, no links) up to the root: no one
// else can rename or replace what lies in it. A sticky directory lets
// others add names but not take away or replace the user's.
bool directories_hold(std::string dir) {
  for (;;) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (!owner_is_trusted(st.st_uid)) return false;
    if (others_can_write(st) && !(st.st_mode & S_ISVTX)) return false;
    if (dir == "/") return true;
    size_t slash = dir.rfind('/');
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
}

std::string real_parent(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char real[PATH_MAX];
  return realpath(parent.c_str(), real) ? std::string(real) : std::string();
}

}  // namespace

bool owner_is_trusted(uid_t owner) {
  return owner == geteuid() || owner == 0;
}

bool others_can_write(const struct stat& st) {
  if (st.st_mode & S_IWOTH) return true;
  return (st.st_mode & S_IWGRP) && !own_group(st.st_gid);
}

Control control_of(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0) return Control::kMissing;
  if (!S_ISREG(st.st_mode)) return Control::kNotAFile;
  if (!owner_is_trusted(st.st_uid) || others_can_write(st)) return Control::kOthers;
  // Where the name lies, and where a link of that name leads.
  std::string named = real_parent(host_path);
  if (named.empty() || !directories_hold(named)) return Control::kOthers;
  char real[PATH_MAX];
  if (!realpath(host_path.c_str(), real)) return Control::kMissing;
  std::string target = real_parent(real);
  if (target != named && (target.empty() || !directories_hold(target))) return Control::kOthers;
  struct stat lst;
  if (lstat(host_path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && !owner_is_trusted(lst.st_uid))
    return Control::kOthers;
  return Control::kUsers;
}

}  // namespace host

namespace dos {

bool user_controls(const char* path) {
  std::string host_path;
  return host::resolve(path, host_path) == kOk &&
         host::control_of(host_path) == host::Control::kUsers;
}

}  // namespace dos
