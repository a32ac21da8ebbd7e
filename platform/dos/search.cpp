// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/fs.h"
#include "platform/session.h"

namespace dos {
namespace {

// The process's own DTA until a program sets one, as DOS has it in the PSP.
uint8_t g_default_dta[128];
void* g_dta = g_default_dta;

constexpr uint8_t kSearchMark = 0xD5;

struct Search {
  uint32_t id;
  std::string dir;
  std::shared_ptr<dosfs::DirTable> table;
  dosfs::Fcb mask;
  uint8_t attr_mask;
  int stage;  // 0: the label, 1: ".", 2: "..", 3: the entries
  size_t next;
  bool root;
  bool xattr_ok;
  std::string label;
  // The metadata of the next matching entries, read ahead in batches.
  std::vector<dosfs::EntryMeta> ahead;
  std::vector<uint32_t> ahead_index;
  size_t ahead_pos;
};

// Keyed by the DTA's address: a new search on a DTA replaces the old one.
std::map<void*, Search>& searches() {
  static auto* m = new std::map<void*, Search>;
  return *m;
}
uint32_t g_next_id = 1;

// DOS returns an entry whose hidden, system or directory bits all are asked
// for; read-only and archive never keep an entry out.
bool attr_wanted(uint8_t attr, uint8_t mask) {
  constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attr & kSpecial & ~mask) == 0;
}

void fill(FindData& fd, const Search& s, const std::string& name, const dosfs::Meta& m) {
  std::memset(fd.reserved, 0, sizeof fd.reserved);
  fd.reserved[0] = kSearchMark;
  std::memcpy(fd.reserved + 1, &s.id, sizeof s.id);
  std::memcpy(fd.reserved + 5, s.mask.b, 11);
  fd.reserved[16] = s.attr_mask;
  fd.attr = m.attr;
  fd.time = m.time;
  fd.date = m.date;
  fd.size = m.size;
  std::memset(fd.name, 0, sizeof fd.name);
  std::memcpy(fd.name, name.data(), std::min<size_t>(name.size(), 12));
}

// Reads the metadata of the next batch of entries that match the mask. A
// batch is small at first, for a search that only asks whether something
// is there, and grows for one that reads the whole directory.
bool read_ahead(Search& s) {
  const auto& entries = s.table->entries;
  size_t want = std::clamp<size_t>(s.ahead.size() * 2, 64, 16384);
  s.ahead.clear();
  s.ahead_index.clear();
  s.ahead_pos = 0;
  for (; s.next < entries.size() && s.ahead.size() < want; ++s.next) {
    if (!dosfs::fcb_match(s.mask, entries[s.next].fcb)) continue;
    s.ahead.push_back(dosfs::EntryMeta{entries[s.next].host, {}, false});
    s.ahead_index.push_back(static_cast<uint32_t>(s.next));
  }
  if (s.ahead.empty()) return false;
  int dir_fd = dosfs::dir_fd(s.dir, s.table->dev, s.table->ino);
  dosfs::entries_meta_at(dir_fd, s.dir, s.ahead.data(), s.ahead.size(), s.xattr_ok);
  return true;
}

Error step(void* dta, Search& s) {
  FindData& fd = *static_cast<FindData*>(dta);
  bool label_only = s.attr_mask == kAttrVolume;
  if (s.stage == 0) {
    s.stage = 1;
    if (s.root && (s.attr_mask & kAttrVolume) && !s.label.empty() &&
        dosfs::fcb_match(s.mask, dosfs::label_fcb(s.label))) {
      dosfs::Meta m;
      bool no_xattr = false;
      dosfs::entry_meta(s.dir, "", no_xattr, m);  // the root's time stamp
      m.attr = kAttrVolume;
      m.size = 0;
      fill(fd, s, dosfs::label_search_name(s.label), m);
      return kOk;
    }
  }
  if (label_only) return kNoMoreFiles;
  while (s.stage == 1 || s.stage == 2) {
    const char* name = s.stage == 1 ? "." : "..";
    // The parent by name: going through ".." needs a right on the directory.
    size_t slash = s.dir.find_last_of('/');
    std::string path = s.stage == 1 ? s.dir : slash == 0 ? "/" : s.dir.substr(0, slash);
    ++s.stage;
    if (s.root || !(s.attr_mask & kAttrDirectory)) continue;
    if (!dosfs::fcb_match(s.mask, dosfs::to_fcb(name))) continue;
    dosfs::Meta m;
    bool no_xattr = false;
    if (!dosfs::entry_meta(path, "", no_xattr, m)) continue;
    m.attr = kAttrDirectory;
    fill(fd, s, name, m);
    return kOk;
  }
  if (!s.table) return kNoMoreFiles;
  const auto& entries = s.table->entries;
  for (;;) {
    if (s.ahead_pos == s.ahead.size() && !read_ahead(s)) return kNoMoreFiles;
    size_t i = s.ahead_pos++;
    const dosfs::EntryMeta& a = s.ahead[i];
    if (!a.found || !attr_wanted(a.meta.attr, s.attr_mask)) continue;
    fill(fd, s, entries[s.ahead_index[i]].dos(), a.meta);
    return kOk;
  }
}

}  // namespace

void set_dta(void* dta) {
  g_dta = dta ? dta : g_default_dta;
}
void* get_dta() {
  return g_dta;
}

Error find_first(const char* path, uint8_t attr_mask) {
  auto& k = session::get().dos;
  void* dta = g_dta;
  searches().erase(dta);

  dosfs::DosPath p;
  Error e = dosfs::parse_path(k, path, true, p);
  if (e == kFileNotFound) return kNoMoreFiles;  // a mask no name can match
  if (e) return e;
  if (p.parts.empty()) return kNoMoreFiles;  // "X:\" names no entry

  Search s{};
  s.id = g_next_id++;
  s.mask = dosfs::mask_to_fcb(p.parts.back());
  s.attr_mask = attr_mask;
  s.root = p.parts.size() == 1;
  s.xattr_ok = true;
  s.label = k.drives[p.drive].label;
  e = dosfs::host_dir_of(k, p, p.parts.size() - 1, s.dir);
  if (e) return e;
  s.table = dosfs::dir_table(s.dir);
  // An unreadable directory still has "." and "..", so a program can leave it.
  if (!s.table && s.root) return kNoMoreFiles;

  e = step(dta, s);
  if (e == kOk) searches()[dta] = std::move(s);
  return e;
}

Error find_next() {
  void* dta = g_dta;
  auto& m = searches();
  auto it = m.find(dta);
  const FindData& fd = *static_cast<const FindData*>(dta);
  if (it == m.end() || fd.reserved[0] != kSearchMark ||
      std::memcmp(fd.reserved + 1, &it->second.id, sizeof it->second.id) != 0) {
    if (it != m.end()) m.erase(it);
    return kNoMoreFiles;
  }
  Error e = step(dta, it->second);
  if (e) m.erase(it);
  return e;
}

}  // namespace dos
