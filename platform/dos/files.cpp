#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/fs.h"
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
};

std::vector<OpenFile>& files() {
  static auto* v = new std::vector<OpenFile>;
  return *v;
}

bool is_console(Handle h) { return h <= 2; }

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
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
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
  int fd = ::open(host.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return dosfs::from_errno(errno, kFileNotFound);
  return add_file(fd, host, handle);
}

Error close(Handle handle) {
  if (is_console(handle)) return kOk;
  OpenFile* f = file_of(handle);
  if (!f) return kInvalidHandle;
  int r = ::close(f->fd);
  int err = errno;
  f->fd = -1;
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
  if (read_only(f)) return kAccessDenied;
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
  if (dosfs::faults_for(target).write) return kWriteFault;
  int r = ::rename(ff.host_path().c_str(), target.c_str());
  dosfs::forget_dir(ff.dir);
  dosfs::forget_dir(ft.dir);
  return r == 0 ? Error{kOk} : dosfs::from_errno(errno, kFileNotFound);
}

}  // namespace dos
