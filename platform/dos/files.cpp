// SPDX-License-Identifier: GPL-2.0-or-later
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/fs.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/session.h"

namespace dos {
namespace {

// 3 and 4 are DOS's AUX and PRN; files start at 5.
constexpr Handle kFirstFileHandle = 5;

struct OpenFile {
  int fd = -1;
  std::string host;
  dosfs::Faults faults;
  std::string replaces;  // a replacement: the host file it is put in place of
};

std::vector<OpenFile>& files() {
  static auto* v = new std::vector<OpenFile>;
  return *v;
}

bool is_console(Handle h) {
  return h <= 2;
}

OpenFile* file_of(Handle h) {
  auto& v = files();
  if (h < kFirstFileHandle || h - kFirstFileHandle >= static_cast<int>(v.size())) return nullptr;
  OpenFile& f = v[h - kFirstFileHandle];
  return f.fd >= 0 ? &f : nullptr;
}

Error add_file(int fd, const std::string& host, Handle& handle) {
  auto& v = files();
  size_t i = 0;
  while (i < v.size() && v[i].fd >= 0) ++i;
  if (i + kFirstFileHandle > 0xFFFF) {
    ::close(fd);
    return kTooManyOpenFiles;
  }
  if (i == v.size()) v.emplace_back();
  v[i].fd = fd;
  v[i].host = host;
  v[i].faults = dosfs::faults_for(host);
  v[i].replaces.clear();
  handle = static_cast<Handle>(i + kFirstFileHandle);
  return kOk;
}

// A file path taken apart and looked up; kOk when its directory exists.
Error locate(const char* path, dosfs::DosPath& p, dosfs::Found& f) {
  auto& k = session::get().dos;
  Error e = dosfs::parse_path(k, path, false, p);
  if (e) return e;
  if (p.parts.empty()) return kAccessDenied;  // the root is no file
  return dosfs::find_entry(k, p, f);
}

bool host_is_dir(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_only(const dosfs::Found& f) {
  std::string host = f.host_path();
  bool xattr_ok = true;
  dosfs::Meta m;
  return dosfs::entry_meta(host, f.entry->host, xattr_ok, m) && (m.attr & kAttrReadOnly);
}

bool users_link(const struct stat& st) {
  return S_ISLNK(st.st_mode) && (st.st_uid == geteuid() || st.st_uid == 0);
}

// A descriptor opened without waiting: true when it is a plain file, and
// then it waits on reads and writes again.
bool plain_and_blocking(int fd, struct stat& st) {
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
}

// Never waits on a FIFO or a device, never follows a link someone else has
// put there (on the way or as the name itself), and takes nothing but a
// plain file; with O_CREAT a missing one is made. An existing file is
// written only when it is the user's own with one link: another user's is
// never changed, and another name of it may lie where someone else chose.
// The file is cut to nothing only once it is known to be the one meant. -1
// with errno set when it cannot be had.
int open_plain(const std::string& host, int flags, mode_t mode, bool truncate) {
  host::Walk walk;
  int fd = host::open_through_own_links(host, flags, mode, walk);
  if (fd < 0) {
    if (walk.foreign_link || walk.not_a_file) errno = EACCES;
    return -1;
  }
  bool writes = (flags & O_ACCMODE) != O_RDONLY;
  if (writes && !walk.created && !host::may_write_in_place(walk.st)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  if (truncate && !walk.created && ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Another user's file, or their link, under a name this process would
// delete or put something else in the place of.
bool others_name(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && !host::may_replace(st);
}

constexpr char kReplacementPrefix[] = ".vork-save-";
constexpr size_t kUnforeseenLength = 12;
constexpr char kUnforeseenDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A name no one can foresee, so no one can have put anything there first.
std::string unforeseen_name(const std::string& dir, const std::string& for_name) {
  uint8_t bytes[kUnforeseenLength];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<uint8_t>((ts.tv_nsec >> (i % 4 * 8)) ^ (getpid() >> i) ^ i * 37);
  }
  std::string name = kReplacementPrefix;
  for (uint8_t b : bytes) name += kUnforeseenDigits[b % 36];
  return dir + "/" + name + "-" + for_name;
}

// Whether `name` is what unforeseen_name() makes for `for_name`.
bool replacement_of(std::string_view name, std::string_view for_name) {
  constexpr size_t prefix = sizeof kReplacementPrefix - 1;
  if (name.size() != prefix + kUnforeseenLength + 1 + for_name.size()) return false;
  if (name.substr(0, prefix) != kReplacementPrefix) return false;
  for (char c : name.substr(prefix, kUnforeseenLength))
    if (!std::strchr(kUnforeseenDigits, c) || c == '\0') return false;
  return name[prefix + kUnforeseenLength] == '-' &&
         name.substr(prefix + kUnforeseenLength + 1) == for_name;
}

// A new file that names what every play starts: no one else may write it,
// whatever the umask lets through.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
}

// A file system that keeps no modes or owners (FAT) answers so; the file is
// then used as the file system makes it.
bool no_modes_here(int err) {
  return err == ENOSYS || err == EPERM || err == EOPNOTSUPP || err == ENOTSUP;
}

// The new file gets the mode and group of the one it replaces (a new one
// the mode of a new file). Where the group cannot be kept, the new group is
// given nothing the old one had.
bool give_mode(int fd, const std::string& temp, bool old_file, const struct stat& old) {
  bool refused = dosfs::faults_for(temp).chmod;
  mode_t mode = old_file ? (old.st_mode & 07777) : new_file_mode();
  if (old_file) {
    struct stat now;
    if (refused || fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      int err = refused ? ENOSYS : errno;
      if (!no_modes_here(err)) return false;
      if (fstat(fd, &now) == 0 && now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(070);
    }
  }
  if (refused) return true;
  return fchmod(fd, mode) == 0 || no_modes_here(errno);
}

// What a save killed outright (kill -9, a power cut) left beside `base` in
// `dir`: the user's own, of that name's pattern, and no longer written by
// anyone (a live save holds a lock on its file).
void remove_leftovers(const std::string& dir, const std::string& base) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!replacement_of(e->d_name, base)) continue;
    int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st, named;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirfd(d), e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      unlinkat(dirfd(d), e->d_name, 0);
    ::close(fd);
  }
  closedir(d);
}

}  // namespace

Error create(const char* path, uint8_t attr, Handle& handle) {
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate(path, p, f);
  if (e) return e == kFileNotFound ? Error{kPathNotFound} : e;
  if (attr & (kAttrVolume | kAttrDirectory)) return kAccessDenied;
  std::string host;
  if (f.entry) {
    host = f.host_path();
    if (host_is_dir(host) || read_only(f)) return kAccessDenied;
  } else {
    // A new file keeps the spelling the program gave it.
    host = dosfs::join_host(f.dir, dosfs::given_name(path));
  }
  dosfs::Faults faults = dosfs::faults_for(host);
  if (faults.full) return kAccessDenied;
  if (faults.write) return kWriteFault;
  mode_t mode = (attr & kAttrReadOnly) ? 0444 : 0666;
  int fd = open_plain(host, O_RDWR | O_CREAT, mode, true);
  if (!f.entry) dosfs::forget_dir(f.dir);
  if (fd < 0) return dosfs::from_errno(errno, kPathNotFound);
  return add_file(fd, host, handle);
}

Error open(const char* path, uint8_t mode, Handle& handle) {
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate(path, p, f);
  if (e) return e;
  if (!f.entry) return kFileNotFound;
  uint8_t access = mode & 0x07;
  if (access > kOpenReadWrite) return kInvalidAccess;
  std::string host = f.host_path();
  if (host_is_dir(host)) return kAccessDenied;
  if (access != kOpenRead && read_only(f)) return kAccessDenied;
  int flags = access == kOpenRead ? O_RDONLY : access == kOpenWrite ? O_WRONLY : O_RDWR;
  // A FIFO, a device or a socket under a file's name is no file to open.
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kAccessDenied;
  int fd = access == kOpenRead ? ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                               : open_plain(host, flags, 0, false);
  if (fd >= 0 && access == kOpenRead && !plain_and_blocking(fd, st)) {
    ::close(fd);
    return kAccessDenied;
  }
  if (fd < 0) return dosfs::from_errno(errno, kFileNotFound);
  return add_file(fd, host, handle);
}

Error open_taken(const char* path, Handle& handle, Trust& trust) {
  trust = Trust::kMissing;
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate(path, p, f);
  if (e) return e;
  if (!f.entry) return kFileNotFound;
  host::Control verdict;
  int fd = host::open_to_read(f.host_path(), verdict);
  switch (verdict) {
    case host::Control::kUsers: trust = Trust::kTaken; break;
    case host::Control::kMissing: trust = Trust::kMissing; break;
    case host::Control::kNotAFile: trust = Trust::kNotAFile; break;
    case host::Control::kUnreadable: trust = Trust::kUnreadable; break;
    case host::Control::kOthers:
    case host::Control::kOthersLink: trust = Trust::kAnotherUsers; break;
    case host::Control::kWritable: trust = Trust::kOthersMayWrite; break;
    case host::Control::kLinked: trust = Trust::kOthersMayPlace; break;
  }
  if (fd < 0) return trust == Trust::kMissing ? Error{kFileNotFound} : Error{kAccessDenied};
  struct stat st;
  if (!plain_and_blocking(fd, st)) {
    ::close(fd);
    trust = Trust::kNotAFile;
    return kAccessDenied;
  }
  return add_file(fd, f.host_path(), handle);
}

Error close(Handle handle) {
  if (is_console(handle)) return kOk;
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  int r = ::close(f->fd);
  int err = errno;
  f->fd = -1;
  if (!f->replaces.empty()) {  // never committed: the old file stays
    ::unlink(f->host.c_str());
    f->replaces.clear();
  }
  f->host.clear();
  // What the host could not write out in the end is lost: say so.
  if (r != 0 && (err == EIO || err == ENOSPC || err == EDQUOT)) return kWriteFault;
  return kOk;
}

Error read(Handle handle, void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  if (is_console(handle)) return kOk;
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  if (f->faults.read) return kReadFault;
  auto* p = static_cast<uint8_t*>(buf);
  while (done < count) {
    ssize_t n = ::read(f->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? kAccessDenied : kReadFault;
    if (n == 0) break;
    done = static_cast<uint16_t>(done + n);
  }
  return kOk;
}

Error write(Handle handle, const void* buf, uint16_t count, uint16_t& done) {
  done = 0;
  auto* p = static_cast<const uint8_t*>(buf);
  if (is_console(handle)) {
    for (uint16_t i = 0; i < count; ++i) pc::teletype(p[i]);
    done = count;
    return kOk;
  }
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  if (f->faults.write) return kWriteFault;
  if (count == 0) {
    // DOS cuts the file at the current position on a write of nothing.
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0) return errno == EINVAL ? kAccessDenied : kWriteFault;
    return kOk;
  }
  // A full disk is no error to DOS: the write stops short and says how far
  // it got.
  if (f->faults.full) return kOk;
  while (done < count) {
    ssize_t n = ::write(f->fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return kOk;
    if (n < 0) return errno == EBADF ? kAccessDenied : kWriteFault;
    done = static_cast<uint16_t>(done + n);
  }
  return kOk;
}

Error seek(Handle handle, uint8_t origin, int32_t offset, uint32_t& position) {
  if (origin > 2) return kInvalidFunction;
  if (is_console(handle)) {
    position = 0;
    return kOk;
  }
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  off_t was = lseek(f->fd, 0, SEEK_CUR);
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  off_t pos = lseek(f->fd, offset, whence);
  if (pos < 0) return kInvalidFunction;
  if (pos > static_cast<off_t>(0xFFFFFFFFu)) {
    lseek(f->fd, was, SEEK_SET);
    return kInvalidFunction;
  }
  position = static_cast<uint32_t>(pos);
  return kOk;
}

Error remove(const char* path) {
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate(path, p, f);
  if (e) return e;
  if (!f.entry) return kFileNotFound;
  std::string host = f.host_path();
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (read_only(f) || others_name(host)) return kAccessDenied;
  int r = ::unlink(host.c_str());
  dosfs::forget_dir(f.dir);
  return r == 0 ? Error{kOk} : dosfs::from_errno(errno, kFileNotFound);
}

Error get_attr(const char* path, uint8_t& attr) {
  auto& k = session::get().dos;
  dosfs::DosPath p;
  Error e = dosfs::parse_path(k, path, false, p);
  if (e) return e;
  if (p.parts.empty()) {
    std::string root;
    e = dosfs::host_dir_of(k, p, 0, root);
    if (e) return e;
    attr = kAttrDirectory;
    return kOk;
  }
  dosfs::Found f;
  e = dosfs::find_entry(k, p, f);
  if (e) return e;
  if (!f.entry) return kFileNotFound;
  bool xattr_ok = true;
  dosfs::Meta m;
  if (!dosfs::entry_meta(f.host_path(), f.entry->host, xattr_ok, m)) return kFileNotFound;
  attr = m.attr;
  return kOk;
}

Error rename(const char* from, const char* to) {
  dosfs::DosPath pf, pt;
  dosfs::Found ff, ft;
  Error e = locate(from, pf, ff);
  if (e) return e;
  if (!ff.entry) return kFileNotFound;
  e = locate(to, pt, ft);
  if (e) return e == kFileNotFound ? Error{kAccessDenied} : e;
  if (pf.drive != pt.drive) return kNotSameDevice;
  if (ft.entry) return kAccessDenied;
  std::string target = dosfs::join_host(ft.dir, dosfs::given_name(to));
  std::string source = ff.host_path();
  if (others_name(source)) return kAccessDenied;
  // Never over a host file that is there but has no DOS name of its own.
  if (::link(source.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
  } else if (errno == EEXIST) {
    return kAccessDenied;
  } else {
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return kAccessDenied;
    if (::rename(source.c_str(), target.c_str()) != 0)
      return dosfs::from_errno(errno, kFileNotFound);
  }
  dosfs::forget_dir(ff.dir);
  dosfs::forget_dir(ft.dir);
  return kOk;
}

Error replace(const char* from, const char* to) {
  dosfs::DosPath pf, pt;
  dosfs::Found ff, ft;
  Error e = locate(from, pf, ff);
  if (e) return e;
  if (!ff.entry) return kFileNotFound;
  e = locate(to, pt, ft);
  if (e) return e == kFileNotFound ? Error{kPathNotFound} : e;
  std::string target;
  if (ft.entry) {
    target = ft.host_path();
    if (host_is_dir(target) || read_only(ft)) return kAccessDenied;
  } else {
    target = dosfs::join_host(ft.dir, dosfs::given_name(to));
  }
  if (others_name(ff.host_path()) || others_name(target)) return kAccessDenied;
  if (dosfs::faults_for(target).write) return kWriteFault;
  int r = ::rename(ff.host_path().c_str(), target.c_str());
  dosfs::forget_dir(ff.dir);
  dosfs::forget_dir(ft.dir);
  return r == 0 ? Error{kOk} : dosfs::from_errno(errno, kFileNotFound);
}

bool may_create(const char* path) {
  dosfs::DosPath p;
  dosfs::Found f;
  return locate(path, p, f) == kOk && access(f.dir.c_str(), W_OK | X_OK) == 0;
}

Error create_replacement(const char* path, Handle& handle) {
  dosfs::DosPath p;
  dosfs::Found f;
  Error e = locate(path, p, f);
  if (e) return e == kFileNotFound ? Error{kPathNotFound} : e;
  std::string host = f.entry ? f.host_path() : dosfs::join_host(f.dir, dosfs::given_name(path));
  if (f.entry && read_only(f)) return kAccessDenied;
  // The user's own link is saved at its target and stays a link; a link
  // someone else owns is theirs, and is neither followed nor replaced.
  std::string target = host;
  struct stat lst;
  if (lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (!users_link(lst)) return kAccessDenied;
    char real[PATH_MAX];
    if (realpath(host.c_str(), real)) {
      target = real;
    } else {
      char text[PATH_MAX];
      ssize_t n = readlink(host.c_str(), text, sizeof text - 1);
      if (n <= 0) return kAccessDenied;
      text[n] = '\0';
      target = text[0] == '/' ? std::string(text) : host.substr(0, host.rfind('/')) + "/" + text;
    }
  }
  struct stat old;
  bool exists = lstat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return kAccessDenied;
  // Another user's file is never replaced, changed or deleted: its save
  // does nothing, as for a read-only file.
  if (exists && !host::may_replace(old)) return kAccessDenied;

  std::string dir = target.substr(0, target.rfind('/'));
  if (dir.empty()) dir = "/";
  std::string base = target.substr(target.rfind('/') + 1);
  int fd = -1;
  std::string temp;
  bool in_place = false;
  for (int attempt = 0; attempt < 8 && fd < 0 && !in_place; ++attempt) {
    temp = unforeseen_name(dir, base);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      // Where the directory takes no new file, only a file of the user's
      // own that no other name shares is written in place.
      if ((errno != EACCES && errno != EPERM && errno != EROFS) || !exists ||
          !host::may_write_in_place(old))
        return dosfs::from_errno(errno, kPathNotFound);
      in_place = true;
    }
  }
  if (in_place) {
    fd = open_plain(target, O_WRONLY, 0, false);
    struct stat now;
    if (fd >= 0 && (fstat(fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino ||
                    !host::may_write_in_place(now) || ftruncate(fd, 0) != 0)) {
      ::close(fd);
      return kAccessDenied;
    }
    if (fd < 0) return dosfs::from_errno(errno, kAccessDenied);
    return add_file(fd, target, handle);
  }
  if (fd < 0) return kAccessDenied;
  // Held while the file is written: the next save leaves a live one alone.
  flock(fd, LOCK_EX | LOCK_NB);
  if (!give_mode(fd, temp, exists, old)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return kAccessDenied;
  }
  e = add_file(fd, temp, handle);
  if (e) {
    ::unlink(temp.c_str());
    return e;
  }
  files()[handle - kFirstFileHandle].replaces = target;
  dosfs::forget_dir(dir);
  return kOk;
}

Error commit(Handle handle) {
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  if (f->replaces.empty()) return close(handle);
  std::string temp = f->host, target = f->replaces;
  f->replaces.clear();
  bool synced = fdatasync(f->fd) == 0 || errno == EINVAL;
  // The lock stays until the file is in its place.
  int held = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  Error e = close(handle);
  if (e == kOk && !synced) e = kWriteFault;
  if (e == kOk && ::rename(temp.c_str(), target.c_str()) != 0) e = dosfs::from_errno(errno, kAccessDenied);
  if (e) ::unlink(temp.c_str());
  if (held >= 0) ::close(held);
  std::string dir = target.substr(0, target.rfind('/'));
  if (e == kOk) remove_leftovers(dir.empty() ? "/" : dir, target.substr(target.rfind('/') + 1));
  dosfs::forget_dir(dir);
  return e;
}

}  // namespace dos

namespace dosfs {

bool is_replacement(std::string_view host_name) {
  return host_name.substr(0, sizeof dos::kReplacementPrefix - 1) == dos::kReplacementPrefix;
}

}  // namespace dosfs
