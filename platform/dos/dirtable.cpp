// SPDX-License-Identifier: GPL-2.0-or-later
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/fs.h"

namespace dosfs {
namespace {

// A directory's mtime comes from a coarse clock: a change within the same
// tick as the listing would leave it equal. A table is only reused when the
// directory's last change lies clearly before the listing was made.
constexpr int64_t kTrustAfterNs = 200'000'000;
constexpr int64_t kCoarsestTickNs = 2'000'000'000;
constexpr size_t kCacheDirs = 64;

std::unordered_map<std::string, std::shared_ptr<DirTable>>& cache() {
  static auto* c = new std::unordered_map<std::string, std::shared_ptr<DirTable>>;
  return *c;
}

int64_t ns(const timespec& t) {
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

struct AgeContext {
  int dir_fd;
  const std::vector<std::string_view>* names;
};

// Asked only for the entries of the rare alias contest.
EntryAge entry_age(void* context, uint32_t index) {
  const auto& c = *static_cast<const AgeContext*>(context);
  EntryAge age;
  std::string name((*c.names)[index]);
  struct statx sx;
  if (statx(c.dir_fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
            STATX_INO | STATX_BTIME, &sx) != 0) {
    age.ino = UINT64_MAX;  // gone: the newest
    return age;
  }
  age.ino = sx.stx_ino;
  if (sx.stx_mask & STATX_BTIME) {
    age.has_birth = true;
    age.birth_ns = int64_t{sx.stx_btime.tv_sec} * 1'000'000'000 + sx.stx_btime.tv_nsec;
  }
  return age;
}

bool fcb_less(const Fcb& a, const Fcb& b) {
  return std::memcmp(a.b, b.b, 11) < 0;
}

std::shared_ptr<DirTable> list(const std::string& host_dir, const struct stat& st) {
  timespec before;
  clock_gettime(CLOCK_REALTIME, &before);
  DIR* d = opendir(host_dir.c_str());
  if (!d) return nullptr;
  auto t = std::make_shared<DirTable>();
  t->dev = st.st_dev;
  t->ino = st.st_ino;
  t->mtime = st.st_mtim;
  t->ctime = st.st_ctim;
  // The change time cannot be set back by anyone: while it stays, no
  // entry came or went, whatever the modification time says. A file system
  // that keeps whole seconds (FAT keeps two) stamps every change of a tick
  // with its start: only once the whole tick lies behind is it over.
  const bool whole_seconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  t->trusted = ns(before) - std::max(ns(st.st_mtim), ns(st.st_ctim)) >
               kTrustAfterNs + (whole_seconds ? kCoarsestTickNs : 0);

  std::vector<size_t> offsets;
  std::vector<unsigned char> types;
  while (dirent* de = readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0') || is_replacement(n))) continue;
    offsets.push_back(t->names.size());
    t->names.insert(t->names.end(), n, n + std::strlen(n) + 1);
    types.push_back(de->d_type);
  }
  std::vector<std::string_view> names(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) names[i] = t->names.data() + offsets[i];

  std::vector<Fcb> fcbs;
  std::vector<bool> named;
  AgeContext ages{dirfd(d), &names};
  assign_dos_fcbs(names, fcbs, named, entry_age, &ages);
  closedir(d);
  std::vector<uint32_t> order;
  order.reserve(names.size());
  for (uint32_t i = 0; i < names.size(); ++i)
    if (named[i]) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return fcb_less(fcbs[a], fcbs[b]); });
  t->entries.resize(order.size());
  for (size_t j = 0; j < order.size(); ++j) {
    uint32_t i = order[j];
    t->entries[j] = DirEntry{names[i], fcbs[i], types[i]};
  }
  return t;
}

}  // namespace

const DirEntry* DirTable::find(const Fcb& fcb) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), fcb,
                             [](const DirEntry& e, const Fcb& f) { return fcb_less(e.fcb, f); });
  if (it == entries.end() || std::memcmp(it->fcb.b, fcb.b, 11) != 0) return nullptr;
  return &*it;
}

const DirEntry* DirTable::find_host(std::string_view host_name) {
  if (by_host.empty() && !entries.empty()) {
    by_host.reserve(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) by_host.emplace(entries[i].host, i);
  }
  auto it = by_host.find(host_name);
  return it == by_host.end() ? nullptr : &entries[it->second];
}

std::shared_ptr<DirTable> dir_table(const std::string& host_dir) {
  struct stat st;
  if (stat(host_dir.c_str(), &st) != 0) return nullptr;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto& c = cache();
  auto it = c.find(host_dir);
  if (it != c.end()) {
    const DirTable& t = *it->second;
    if (t.trusted && t.dev == st.st_dev && t.ino == st.st_ino && ns(t.mtime) == ns(st.st_mtim) &&
        ns(t.ctime) == ns(st.st_ctim))
      return it->second;
    c.erase(it);
  }
  auto t = list(host_dir, st);
  if (!t) return nullptr;
  if (t->trusted) {
    if (c.size() >= kCacheDirs) c.clear();
    c.emplace(host_dir, t);
  }
  return t;
}

void forget_dir(const std::string& host_dir) {
  cache().erase(host_dir);
}
void forget_all_dirs() {
  cache().clear();
}

}  // namespace dosfs
