#include <dirent.h>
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
constexpr size_t kCacheDirs = 64;

std::unordered_map<std::string, std::shared_ptr<DirTable>>& cache() {
  static auto* c = new std::unordered_map<std::string, std::shared_ptr<DirTable>>;
  return *c;
}

int64_t ns(const timespec& t) {
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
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
  t->trusted = ns(before) - ns(st.st_mtim) > kTrustAfterNs;

  std::vector<size_t> offsets;
  std::vector<unsigned char> types;
  while (dirent* de = readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0') || is_replacement(n))) continue;
    offsets.push_back(t->names.size());
    t->names.insert(t->names.end(), n, n + std::strlen(n) + 1);
    types.push_back(de->d_type);
  }
  closedir(d);
  std::vector<std::string_view> names(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) names[i] = t->names.data() + offsets[i];

  std::vector<Fcb> fcbs;
  std::vector<bool> named;
  assign_dos_fcbs(names, fcbs, named);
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
    if (t.trusted && t.dev == st.st_dev && t.ino == st.st_ino && ns(t.mtime) == ns(st.st_mtim))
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
