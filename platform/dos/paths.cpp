// SPDX-License-Identifier: GPL-2.0-or-later
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/fs.h"
#include "platform/pc.h"
#include "platform/pc_internal.h"

namespace dosfs {
namespace {

// A drive whose host directory is not there is a drive that is not ready.
// As DOS does, the program's critical-error handler (vector 24h) is asked
// what to do: Retry looks again, a few times at most; anything else fails
// the call. Ignore is not offered; no program here wants to be ended on a
// drive error, so Abort is taken as Fail too.
bool drive_ready(const std::string& root, uint8_t drive) {
  // The count is checked after the handler has answered, so one that keeps saying Retry is asked
  // 11 times, for tries 0 to 10, before the call fails.
  constexpr int kRetries = 10;
  for (int tries = 0;; ++tries) {
    struct stat st;
    if (stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    pc::IntRegs regs;
    constexpr uint16_t kRetryAndFailAllowed = 0x18;
    // The flags go in AH and the drive number in AL, so drive 2 (C:) gives 0x1802. The answer
    // comes back in AL, where 1 is Retry.
    regs.ax = static_cast<uint16_t>(kRetryAndFailAllowed << 8 | drive);
    regs.di = 2;  // drive not ready
    pc::internal::call_vector(0x24, regs);
    if ((regs.ax & 0xFF) != 1 || tries == kRetries) return false;
  }
}

bool is_sep(char c) {
  return c == '\\' || c == '/';
}

bool has_wildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

// A mask may hold `*` and `?` where a name holds letters; its fields are
// cut to 8 and 3 later, as DOS cuts them.
bool legal_mask(std::string_view s) {
  int dots = 0;
  for (char c : s) {
    // A one-character name is legal just when its character is, and a lone dot is not, so dots are
    // counted first. Letters must already be upper-case.
    if (c == '.')
      ++dots;
    else if (c != '*' && c != '?' && !is_legal_83(std::string_view(&c, 1)))
      return false;
  }
  // "*.*" passes; "*.*.*" has two dots and ".*" no base, so both fail. The caller passes only
  // non-empty parts, which s[0] relies on.
  return dots <= 1 && s[0] != '.';
}

}  // namespace

// Works on text alone, without looking at the host's disk. A bad last part gives kFileNotFound,
// which find_first turns into kNoMoreFiles; a bad earlier one gives kPathNotFound.
dos::Error parse_path(const session::Kernel& k, const char* path, bool mask_last, DosPath& out) {
  if (!path) return dos::kPathNotFound;
  // Reading stops one byte past the limit, enough to tell a text that is too long from one that
  // just fits.
  size_t len = strnlen(path, kDosTextMax + 1);
  if (len > kDosTextMax) return dos::kPathNotFound;
  std::string_view s(path, len);
  out = DosPath();
  out.drive = k.current_drive;
  if (s.size() >= 2 && s[1] == ':') {
    char letter = upper_ascii(s[0]);
    if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
    out.drive = letter - 'A';
    s.remove_prefix(2);
  }
  if (out.drive < 0 || out.drive >= session::kDrives || !k.drives[out.drive].mounted)
    return dos::kInvalidDrive;

  std::string text;
  // A path without a leading separator starts in its drive's own current directory: "C:DOOM" with
  // "GAMES" current there becomes "GAMES\DOOM".
  if (s.empty() || !is_sep(s[0])) {
    text = k.drives[out.drive].current_dir;
    if (!text.empty()) text += '\\';
  }
  text.append(s.data(), s.size());

  // These views point into `text`, which must not change from here on.
  std::vector<std::string_view> raw;
  size_t i = 0;
  // Empty pieces are dropped, so doubled and trailing separators do not count: "\GAMES\\DOOM\"
  // gives GAMES and DOOM.
  while (i <= text.size()) {
    size_t e = i;
    while (e < text.size() && !is_sep(text[e])) ++e;
    if (e > i) raw.push_back(std::string_view(text).substr(i, e - i));
    i = e + 1;
  }
  for (size_t n = 0; n < raw.size(); ++n) {
    std::string part = upper_dos(raw[n]);
    bool last = n + 1 == raw.size();
    // A search for "." or ".." looks for those entries themselves.
    if (last && mask_last && (part == "." || part == "..") && !raw.empty()) {
      out.parts.push_back(std::move(part));
      break;
    }
    // DOS reads "NAME." as "NAME".
    if (part.size() > 1 && part.back() == '.' && part != "..") part.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Going above the drive's root is an error, not a stay at the root.
      if (out.parts.empty()) return dos::kPathNotFound;
      out.parts.pop_back();
      continue;
    }
    bool ok = (last && mask_last && has_wildcard(part)) ? legal_mask(part) : is_legal_83(part);
    if (!ok) return last ? dos::kFileNotFound : dos::kPathNotFound;
    out.parts.push_back(std::move(part));
  }
  // Checked again on the finished path, since the drive prefix and the current directory can make
  // it longer than what was passed in.
  if (dos_text(out).size() > kDosTextMax) return dos::kPathNotFound;
  return dos::kOk;
}

std::string dos_text(const DosPath& p) {
  std::string s(1, static_cast<char>('A' + p.drive));
  s += ":\\";
  for (size_t i = 0; i < p.parts.size(); ++i) {
    if (i) s += '\\';
    s += p.parts[i];
  }
  return s;
}

std::string join_host(const std::string& dir, std::string_view name) {
  std::string s = dir;
  if (s.empty() || s.back() != '/') s += '/';
  s.append(name.data(), name.size());
  return s;
}

std::string Found::host_path() const {
  return join_host(dir, entry->host);
}

// Keeps the case as typed: "C:\GAMES\Save.dat" gives "Save.dat". A path that ends in a separator
// gives an empty name.
std::string given_name(const char* path) {
  std::string_view s(path, strnlen(path, kDosTextMax + 1));
  size_t cut = s.find_last_of("\\/:");
  std::string name(cut == std::string_view::npos ? s : s.substr(cut + 1));
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name;
}

// Turns the first `count` parts into a host directory, looking each DOS name up in the table of
// the directory reached so far. `count` must not exceed the number of parts.
dos::Error host_dir_of(const session::Kernel& k, const DosPath& p, size_t count,
                       std::string& host_dir) {
  host_dir = k.drives[p.drive].host_root;
  if (!drive_ready(host_dir, static_cast<uint8_t>(p.drive))) return dos::kDriveNotReady;
  struct stat st;
  for (size_t i = 0; i < count; ++i) {
    auto t = dir_table(host_dir);
    if (!t) return dos::kPathNotFound;
    const DirEntry* e = t->find(to_fcb(p.parts[i]));
    if (!e) return dos::kPathNotFound;
    std::string next = join_host(host_dir, e->host);
    if (next.size() >= PATH_MAX) return dos::kPathNotFound;
    // The entry may be a symbolic link or of unknown type; stat follows links, so a link to a
    // directory is accepted.
    if (e->type != DT_DIR) {
      if (stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos::kPathNotFound;
    }
    host_dir = std::move(next);
  }
  return dos::kOk;
}

// kOk means only that the directory was reached: `entry` is null when it holds no such name, so
// callers must test it.
dos::Error find_entry(const session::Kernel& k, const DosPath& p, Found& found) {
  found = Found();
  if (p.parts.empty()) return dos::kFileNotFound;
  dos::Error e = host_dir_of(k, p, p.parts.size() - 1, found.dir);
  if (e) return e;
  found.table = dir_table(found.dir);
  if (!found.table) return dos::kPathNotFound;
  found.entry = found.table->find(to_fcb(p.parts.back()));
  if (found.entry && join_host(found.dir, found.entry->host).size() >= PATH_MAX)
    found.entry = nullptr;
  return dos::kOk;
}

std::string to_dos(const session::Kernel& k, const std::string& host_path) {
  if (host_path.empty() || host_path[0] != '/') return {};
  // Canonical form: the real path of the deepest part that exists.
  std::string real, rest;
  char buf[PATH_MAX];
  if (realpath(host_path.c_str(), buf)) {
    real = buf;
  } else {
    // Only the last component may be missing: for "/games/new.txt" the parent "/games" must
    // resolve, and "new.txt" is kept in `rest`.
    size_t slash = host_path.find_last_of('/');
    std::string parent = slash == 0 ? "/" : host_path.substr(0, slash);
    rest = host_path.substr(slash + 1);
    if (rest.empty() || !realpath(parent.c_str(), buf)) return {};
    real = buf;
  }

  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < session::kDrives; ++d) {
    const session::Drive& dr = k.drives[d];
    if (!dr.mounted) continue;
    // A: is the single diskette drive's other name while it acts as B:.
    if (d == 0 && k.drives[1].mounted && std::strcmp(dr.host_root, k.drives[1].host_root) == 0)
      continue;
    size_t n = std::strlen(dr.host_root);
    // The character after the root must be a slash or the end, so "/games" reaches "/games/doom"
    // but not "/games2".
    bool reaches = (n == 1 && dr.host_root[0] == '/') ||
                   (real.compare(0, n, dr.host_root) == 0 && (real.size() == n || real[n] == '/'));
    // The longest root wins, so a drive mounted deeper in the tree is preferred; between equal
    // roots the lower letter stays.
    if (reaches && (best < 0 || n > best_len)) {
      best = d;
      best_len = n;
    }
  }
  if (best < 0) return {};

  DosPath p;
  p.drive = best;
  std::string dir = k.drives[best].host_root;
  // Skips the root and its slash: "/games" has length 6, so "/games/doom" is read from index 7.
  // For "/games" itself the loop does not run.
  size_t i = best_len == 1 ? 1 : best_len + 1;
  while (i < real.size()) {
    size_t e = real.find('/', i);
    if (e == std::string::npos) e = real.size();
    std::string_view name = std::string_view(real).substr(i, e - i);
    auto t = dir_table(dir);
    const DirEntry* entry = t ? t->find_host(name) : nullptr;
    if (!entry) return {};
    p.parts.push_back(entry->dos());
    dir = join_host(dir, name);
    i = e + 1;
  }
  if (!rest.empty()) {
    // A name not on disk has no table entry and so no alias; it must be a legal 8.3 name once
    // upper-cased, as "new.txt" is.
    std::string up = upper_dos(dos_spelling(rest));
    if (!is_legal_83(up)) return {};
    p.parts.push_back(up);
  }
  std::string s = dos_text(p);
  return s.size() > kDosTextMax ? std::string() : s;
}

}  // namespace dosfs
