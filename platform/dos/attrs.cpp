// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/fs.h"

namespace dosfs {
namespace {

constexpr uint32_t kSizeMax = 2147483647;

// user.DOSATTRIB as Samba and Wine write it begins with the attribute in
// hexadecimal text, "0x20"; a binary tail after the text is not needed here.
// getxattrat(2), Linux 6.13 on: the attribute of an entry by directory and
// name, without walking down the whole path again.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
// Argument block for the raw system call. The buffer's address travels as a 64-bit integer, and
// the struct's size is passed beside it.
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
// Set once the call by directory and name proves unusable, and shared by the whole process.
// Relaxed order is enough: a helper thread that sees it late only makes one more call that fails.
std::atomic<bool> g_no_getxattrat{false};

// Returns the length read, or -1 with errno set. Only ENOSYS and EINVAL lead to the lookup by
// path; other errors, such as a missing attribute or ERANGE, are already the answer and go back to
// the caller. Without a directory descriptor, the path is used at once.
ssize_t get_dosattrib(int dir_fd, const char* name, const char* path, char* buf, size_t size) {
  if (dir_fd >= 0 && !g_no_getxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
    long n = syscall(SYS_getxattrat, dir_fd, name, 0, "user.DOSATTRIB", &args, sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EINVAL)) return n;
    g_no_getxattrat.store(true, std::memory_order_relaxed);
  }
  return getxattr(path, "user.DOSATTRIB", buf, size);
}

// Returns true only when `bits` has been set; on false it is untouched and must not be read. Text
// of "0x20" gives 0x20, and "0x120" gives 0x20 too, as only the low byte is kept.
bool read_dosattrib(int dir_fd, const char* name, const char* path, bool& xattr_ok, uint8_t& bits) {
  char buf[256];
  ssize_t n = get_dosattrib(dir_fd, name, path, buf, sizeof buf - 1);
  // The value is longer than the 255 bytes offered. It is fetched whole into a buffer of its own
  // size, but only the first 64 bytes are kept, since the hexadecimal text stands at the front.
  if (n < 0 && errno == ERANGE) {
    ssize_t need = getxattr(path, "user.DOSATTRIB", nullptr, 0);
    if (need > 0) {
      std::string big(static_cast<size_t>(need) + 1, '\0');
      n = getxattr(path, "user.DOSATTRIB", big.data(), big.size() - 1);
      if (n > 0) std::memcpy(buf, big.data(), std::min<size_t>(static_cast<size_t>(n), 64));
      if (n > 64) n = 64;
    }
  }
  if (n < 0) {
    // The file system keeps no such attributes, so the caller's flag goes down and later entries
    // checked with it skip the lookup.
    if (errno == ENOTSUP) xattr_ok = false;
    return false;
  }
  buf[n] = '\0';
  if (n < 3 || buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(buf + 2, &end, 16);
  if (end == buf + 2) return false;
  bits = static_cast<uint8_t>(v & 0xFF);
  return true;
}

// The host's local time, with the zone's offset looked up once a quarter
// of an hour: localtime_r for every entry of a large directory costs more
// than the rest of its metadata.
bool local_tm(time_t t, struct tm& tm) {
  // Each thread keeps its own bucket and offset, so the helpers need no lock here.
  thread_local time_t bucket = -1;
  thread_local long offset = 0;
  if (t / 900 != bucket) {
    if (!localtime_r(&t, &tm)) return false;
    bucket = t / 900;
    offset = tm.tm_gmtoff;
    return true;
  }
  // Adding the zone's offset first makes the UTC conversion yield local clock fields.
  time_t local = t + offset;
  return gmtime_r(&local, &tm) != nullptr;
}

// Packs hour, minute and half-seconds into 5, 6 and 5 bits, and years since 1980, month and day
// into 7, 4 and 5. 13:45:30 becomes 0x6DAF and 15 March 2024 becomes 0x586F. Odd seconds round
// down.
void dos_stamp(time_t t, uint16_t& time, uint16_t& date) {
  struct tm tm;
  if (!local_tm(t, tm) || tm.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;  // 1 January 1980
    return;
  }
  // Seven bits of year end at 2107; later times are held at its last moment, 23:59:58, instead of
  // spilling out of the field.
  if (tm.tm_year > 80 + 127) {
    time = (23 << 11) | (59 << 5) | 29;
    date = (127 << 9) | (12 << 5) | 31;
    return;
  }
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

namespace {

// Builds the attribute from the host's metadata first, then lets a stored DOS attribute override
// it. For a dangling link `st` describes the link itself, and no stored attribute is looked up.
void fill_meta(const struct stat& st, bool dangling, std::string_view host_name, int dir_fd,
               const char* rel, const char* xattr_path, bool& xattr_ok, Meta& meta) {
  meta = Meta();
  if (dangling) {
    meta.attr = dos::kAttrSystem;
  } else if (S_ISDIR(st.st_mode)) {
    meta.attr = dos::kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    meta.attr = dos::kAttrArchive;
    meta.size =
        st.st_size > static_cast<off_t>(kSizeMax) ? kSizeMax : static_cast<uint32_t>(st.st_size);
  } else {
    meta.attr = dos::kAttrSystem;
  }
  if (!dangling && !(st.st_mode & S_IWUSR)) meta.attr |= dos::kAttrReadOnly;
  if (!host_name.empty() && host_name[0] == '.') meta.attr |= dos::kAttrHidden;
  uint8_t bits;
  if (!dangling && xattr_ok && read_dosattrib(dir_fd, rel, xattr_path, xattr_ok, bits)) {
    constexpr uint8_t kHeld =
        dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem | dos::kAttrArchive;
    // A file the host will not let us write stays read-only whatever it says.
    uint8_t host_ro = meta.attr & dos::kAttrReadOnly;
    // The directory bit comes from the host alone, and read-only can be added but not taken away.
    // A file ".x" without owner write permission starts as 0x23; with "0x20" stored it ends as
    // 0x21, no longer hidden.
    meta.attr = static_cast<uint8_t>((meta.attr & dos::kAttrDirectory) | (bits & kHeld) | host_ro);
  }
  dos_stamp(st.st_mtime, meta.time, meta.date);
}

}  // namespace

bool entry_meta(const std::string& host_path, std::string_view host_name, bool& xattr_ok,
                Meta& meta) {
  struct stat st;
  bool dangling = false;
  // stat follows links, so a link shows its target's type, size and time. Where that fails but
  // lstat succeeds, the entry is still listed, as dangling; false means that neither worked.
  if (stat(host_path.c_str(), &st) != 0) {
    if (lstat(host_path.c_str(), &st) != 0) return false;
    dangling = true;
  }
  fill_meta(st, dangling, host_name, -1, nullptr, host_path.c_str(), xattr_ok, meta);
  return true;
}

bool entry_meta_at(int fd, const std::string& dir, std::string_view name, bool& xattr_ok,
                   Meta& meta) {
  // Reused from call to call, so that a long listing does not allocate a path for each entry; one
  // per thread, because the helpers run this at the same time.
  thread_local std::string path;
  path.assign(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name.data(), name.size());
  if (fd < 0) return entry_meta(path, name, xattr_ok, meta);
  // Points at the name inside `path`, which is NUL-terminated where the view need not be. `path`
  // must not change while `rel` is in use.
  const char* rel = path.c_str() + path.size() - name.size();
  struct stat st;
  bool dangling = false;
  if (fstatat(fd, rel, &st, 0) != 0) {
    if (fstatat(fd, rel, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    dangling = true;
  }
  fill_meta(st, dangling, name, fd, rel, path.c_str(), xattr_ok, meta);
  return true;
}

namespace {

struct MetaJob {
  int fd;
  const std::string* dir;
  EntryMeta* items;
  size_t begin, end;
  // A copy for each job, so that threads do not write to one shared flag; entries_meta_at joins
  // them at the end.
  bool xattr_ok;
};

void run_meta_job(MetaJob& j) {
  for (size_t i = j.begin; i < j.end; ++i) {
    EntryMeta& e = j.items[i];
    e.found = entry_meta_at(j.fd, *j.dir, e.host, j.xattr_ok, e.meta);
  }
}

void* meta_thread(void* job) {
  run_meta_job(*static_cast<MetaJob*>(job));
  return nullptr;
}

}  // namespace

void entries_meta_at(int fd, const std::string& dir, EntryMeta* items, size_t n, bool& xattr_ok) {
  // A large directory's listing is spent waiting on the host's lookups, one
  // name at a time; a few threads share them out. Below this many a thread
  // costs more than it saves.
  constexpr size_t kPerThread = 512;
  constexpr size_t kMaxThreads = 8;
  cpu_set_t allowed;
  size_t cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                    ? static_cast<size_t>(std::max(1, CPU_COUNT(&allowed)))
                    : 1;
  // One thread for each full 512 entries, within the processors allowed and the limit of 8. 2000
  // entries give at most 3 threads, with the ranges 0-666, 666-1333 and 1333-2000, each end
  // exclusive.
  size_t threads = std::min({kMaxThreads, cpus, std::max<size_t>(1, n / kPerThread)});
  if (fd < 0) threads = 1;

  MetaJob jobs[kMaxThreads];
  pthread_t ids[kMaxThreads];
  bool started[kMaxThreads] = {};
  for (size_t t = 0; t < threads; ++t)
    jobs[t] = MetaJob{fd, &dir, items, n * t / threads, n * (t + 1) / threads, xattr_ok};

  // The helpers take no signals: Ctrl-Break and the rest stay the program's.
  sigset_t all, old;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so signals are blocked before the threads start and
  // the old mask returns afterwards.
  pthread_sigmask(SIG_SETMASK, &all, &old);
  for (size_t t = 1; t < threads; ++t)
    started[t] = pthread_create(&ids[t], nullptr, meta_thread, &jobs[t]) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  run_meta_job(jobs[0]);
  // The jobs lie on this stack and point at the caller's items, so every started thread must be
  // joined before returning.
  for (size_t t = 1; t < threads; ++t) {
    if (started[t])
      pthread_join(ids[t], nullptr);
    else
      run_meta_job(jobs[t]);  // no thread to be had: this one does its share
  }
  for (size_t t = 0; t < threads; ++t) xattr_ok = xattr_ok && jobs[t].xattr_ok;
}

// Keeps the last directory open and answers with the same descriptor while path, device and inode
// all match. The descriptor remains this function's: callers must not close it, and a call for
// another directory does. The statics have no lock. Returns -1 when the directory cannot be opened
// or is no longer the expected one.
int dir_fd(const std::string& host_dir, dev_t dev, ino_t ino) {
  static std::string open_dir;
  static int fd = -1;
  static dev_t open_dev;
  static ino_t open_ino;
  if (fd >= 0 && open_dir == host_dir && open_dev == dev && open_ino == ino) return fd;
  if (fd >= 0) close(fd);
  open_dir.clear();
  fd = open(host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  // Another directory now under that name: the listing's entries are not in it.
  if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != dev || st.st_ino != ino)) {
    close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    open_dir = host_dir;
    open_dev = dev;
    open_ino = ino;
  }
  return fd;
}

// ENOENT alone depends on the call, so the caller says whether it means a missing file or a
// missing path. Errors not listed become a general failure.
dos::Error from_errno(int err, dos::Error not_found) {
  switch (err) {
    case ENOENT:
      return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ENOSPC:
    case EDQUOT:
    case EBUSY:
      return dos::kAccessDenied;
    case EROFS:
      return dos::kWriteProtected;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EXDEV:
      return dos::kNotSameDevice;
    case ENOMEM:
      return dos::kInsufficientMemory;
    case EBADF:
      return dos::kInvalidHandle;
    default:
      return dos::kGeneralFailure;
  }
}

// Reads a comma-separated list of kind:text items and sets the flag of each kind whose text occurs
// anywhere in the host path. With "read:abc,full:tmp", the path /tmp/abc gets both `read` and
// `full`.
Faults faults_for(const std::string& host_path) {
  Faults f;
  const char* v = std::getenv("VORK_FAULTS");
  if (!v || !*v) return f;
  std::string_view s(v);
  while (!s.empty()) {
    size_t comma = s.find(',');
    std::string_view item = s.substr(0, comma);
    s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    size_t colon = item.find(':');
    // An item without a colon or without text is skipped; empty text would otherwise match every
    // path.
    if (colon == std::string_view::npos || colon + 1 >= item.size()) continue;
    std::string_view kind = item.substr(0, colon), sub = item.substr(colon + 1);
    if (host_path.find(sub) == std::string::npos) continue;
    if (kind == "read")
      f.read = true;
    else if (kind == "write")
      f.write = true;
    else if (kind == "full")
      f.full = true;
    else if (kind == "chmod")
      f.chmod = true;
  }
  return f;
}

}  // namespace dosfs
