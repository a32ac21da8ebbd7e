// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos/drives.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dos/fs.h"

namespace {

// "/a/./b//c/../d" as "/a/b/d", for a mount whose directory does not exist
// (yet): it is mounted and reads as a drive that is not ready.
std::string lexical_clean(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t e = p.find('/', i);
    if (e == std::string_view::npos) e = p.size();
    std::string_view c = p.substr(i, e - i);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = e + 1;
  }
  std::string out;
  for (auto c : parts) (out += '/') += c;
  return out.empty() ? "/" : out;
}

enum class Mount { kOk, kMissing, kNotADirectory, kNone, kTooLong };

Mount mount_why(session::Drive& d, std::string_view dir, std::string_view label) {
  if (dir.empty()) return Mount::kNone;
  std::string path(dir), root;
  char buf[PATH_MAX];
  Mount how = Mount::kOk;
  struct stat st;
  if (realpath(path.c_str(), buf)) {
    root = buf;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) how = Mount::kNotADirectory;
  } else if (path[0] == '/') {
    root = lexical_clean(path);
    how = Mount::kMissing;
  } else {
    return Mount::kNone;
  }
  if (root.size() >= sizeof d.host_root) return Mount::kTooLong;
  d = session::Drive();
  d.mounted = true;
  std::memcpy(d.host_root, root.c_str(), root.size() + 1);
  std::string l = dosfs::clean_label(label);
  std::memcpy(d.label, l.c_str(), l.size() + 1);
  return how;
}

bool mount(session::Drive& d, std::string_view dir, std::string_view label) {
  Mount how = mount_why(d, dir, label);
  return how != Mount::kNone && how != Mount::kTooLong;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool exists(std::string_view path) {
  struct stat st;
  return !path.empty() && stat(std::string(path).c_str(), &st) == 0;
}

bool is_dir(std::string_view path) {
  struct stat st;
  return !path.empty() && stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One line for each entry that cannot be used as given, before the screen
// starts; the other entries mount as usual.
void complain(std::string_view item, const char* why) {
  std::fprintf(stderr, "vork: VORK_DRIVES entry \"%.*s\": %s\n", static_cast<int>(item.size()),
               item.data(), why);
}

void parse_drives(session::Kernel& k, std::string_view list) {
  bool given[session::kDrives] = {};
  while (!list.empty()) {
    size_t semi = list.find(';');
    std::string_view raw = list.substr(0, semi), item = trim(raw);
    list = semi == std::string_view::npos ? std::string_view() : list.substr(semi + 1);
    if (item.empty()) continue;  // ";;", or a ';' at the end
    size_t eq = raw.find('=');
    if (eq == std::string_view::npos) {
      complain(item, "no '=' (LETTER=DIRECTORY)");
      continue;
    }
    std::string_view name = trim(raw.substr(0, eq));
    char letter = name.size() == 1 ? dosfs::upper_ascii(name[0]) : '\0';
    if (letter < 'A' || letter > 'Z') {
      complain(item, "not a drive letter before '='");
      continue;
    }
    if (given[letter - 'A']) {
      complain(item, "that drive is given already");
      continue;
    }
    // Blanks around '=' are the user's spacing, not part of the directory
    // or the label; a directory whose own name begins or ends with a blank
    // is still found as written.
    std::string_view rest = raw.substr(eq + 1), label;
    // The label follows the last '=', unless that would leave no directory
    // or the whole text names an existing directory whose name holds a '='.
    size_t last = rest.rfind('=');
    bool whole_is_dir = is_dir(trim(rest)) || is_dir(rest);
    if (last != std::string_view::npos && !trim(rest.substr(0, last)).empty() && !whole_is_dir) {
      label = trim(rest.substr(last + 1));
      rest = rest.substr(0, last);
    }
    std::string_view dir = trim(rest);
    if (!exists(dir) && exists(rest)) dir = rest;
    switch (mount_why(k.drives[letter - 'A'], dir, label)) {
      case Mount::kOk:
        given[letter - 'A'] = true;
        break;
      case Mount::kMissing:
        given[letter - 'A'] = true;
        complain(item, "no such directory (the drive is not ready until there is)");
        break;
      case Mount::kNotADirectory:
        given[letter - 'A'] = true;
        complain(item, "not a directory (the drive is not ready)");
        break;
      case Mount::kNone:
        complain(item, dir.empty() ? "no directory after '='" : "no such directory");
        break;
      case Mount::kTooLong:
        complain(item, "directory path too long");
        break;
    }
  }
}

void set_diskettes(session::State& s) {
  session::Kernel& k = s.dos;
  bool a = k.drives[0].mounted, b = k.drives[1].mounted;
  s.hw.equipment &= static_cast<uint16_t>(~0x00C1);
  s.hw.bios_0504 = 0;
  if (!a && !b) return;
  int count = a && b ? 2 : 1;
  s.hw.equipment |= static_cast<uint16_t>(0x0001 | ((count - 1) << 6));
  if (!a) {
    // One diskette drive, currently acting as B:; A: reaches it too.
    k.drives[0] = k.drives[1];
    std::memset(k.drives[0].current_dir, 0, sizeof k.drives[0].current_dir);
    s.hw.bios_0504 = 1;
  }
}

int first_drive(const session::Kernel& k) {
  for (int d = 2; d < session::kDrives; ++d)
    if (k.drives[d].mounted) return d;
  for (int d = 0; d < 2; ++d)
    if (k.drives[d].mounted) return d;
  return -1;
}

// Where `dos_path` ("X:\A\B") points, as drive and current directory.
void set_current(session::Kernel& k, const std::string& dos_path) {
  int d = dos_path[0] - 'A';
  k.current_drive = static_cast<uint8_t>(d);
  std::string dir = dos_path.substr(3);
  if (dir.size() < sizeof k.drives[d].current_dir)
    std::memcpy(k.drives[d].current_dir, dir.c_str(), dir.size() + 1);
}

// The start directory is where the settings live: one no drive reaches, or
// whose DOS path leaves no room for a file name in it, gets a drive of its
// own (Y:, beside the programs' Z:) and is made current there.
bool start_dir_on_its_own_drive(session::Kernel& k, const char* cwd) {
  std::string dos = dosfs::to_dos(k, cwd);
  if (!dos.empty() && dos.size() + 1 + 12 <= dosfs::kDosTextMax) return false;
  for (int d = session::kDrives - 2; d >= 2; --d) {
    if (k.drives[d].mounted) continue;
    if (!mount(k.drives[d], cwd, "")) return false;
    k.current_drive = static_cast<uint8_t>(d);
    return true;
  }
  return false;
}

}  // namespace

void dos_init_drives(session::State& s) {
  session::Kernel& k = s.dos;
  // Only mounted drives are written: a drive is all zeros until mounted,
  // and the pages of the others are never touched.
  for (auto& d : k.drives)
    if (d.mounted) d = session::Drive();
  dosfs::forget_all_dirs();

  const char* list = std::getenv("VORK_DRIVES");
  if (list) parse_drives(k, list);
  if (first_drive(k) < 0) mount(k.drives[2], "/", "");
  set_diskettes(s);

  k.current_drive = static_cast<uint8_t>(first_drive(k));
  char cwd[PATH_MAX];
  bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
  if (have_cwd && start_dir_on_its_own_drive(k, cwd)) have_cwd = false;
  if (have_cwd) {
    // The deepest directory on the way to it that DOS can name.
    std::string dir = cwd;
    for (;;) {
      std::string dos = dosfs::to_dos(k, dir);
      if (!dos.empty()) {
        set_current(k, dos);
        break;
      }
      size_t slash = dir.find_last_of('/');
      if (slash == std::string::npos || dir == "/") break;
      dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
  }

  if (!k.programs_host_dir[0]) {
    char exe[PATH_MAX];
    if (realpath("/proc/self/exe", exe)) {
      char* slash = std::strrchr(exe, '/');
      if (slash == exe)
        slash[1] = '\0';
      else if (slash)
        *slash = '\0';
      if (std::strlen(exe) < sizeof k.programs_host_dir)  // never cut into another directory
        std::memcpy(k.programs_host_dir, exe, std::strlen(exe) + 1);
    }
  }
  k.programs_dos_dir[0] = '\0';
  if (!k.programs_host_dir[0]) return;
  std::string dos = dosfs::to_dos(k, k.programs_host_dir);
  // The launcher keeps this path in 64-byte buffers together with a file name.
  if (dos.empty() || dos.size() > 40) {
    int letter = -1;
    for (int d = session::kDrives - 1; d >= 2 && letter < 0; --d)
      if (!k.drives[d].mounted) letter = d;
    if (letter < 0 || !mount(k.drives[letter], k.programs_host_dir, "")) return;
    dos = std::string(1, static_cast<char>('A' + letter)) + ":\\";
  }
  std::snprintf(k.programs_dos_dir, sizeof k.programs_dos_dir, "%s", dos.c_str());
}
