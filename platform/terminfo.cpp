// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace terminfo {
namespace {

constexpr int kCursorAddress = 10;  // "cup" among the standard strings

int short_at(const unsigned char* p) {
  return static_cast<int16_t>(p[0] | p[1] << 8);
}

// The compiled entry: a header of six shorts, the names, the booleans, the
// numbers (shorts, or ints in the extended format), then the string offsets.
bool entry_has_cup(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char data[4096];
  ssize_t n = read(fd, data, sizeof data);
  close(fd);
  if (n < 12) return false;
  int magic = short_at(data);
  int number_size = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  if (number_size == 0) return false;
  int names = short_at(data + 2), booleans = short_at(data + 4), numbers = short_at(data + 6),
      strings = short_at(data + 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings <= kCursorAddress) return false;
  long at = 12 + names + booleans;
  if (at % 2) ++at;
  at += static_cast<long>(numbers) * number_size + 2 * kCursorAddress;
  if (at + 2 > n) return false;
  return short_at(data + at) >= 0;  // -1 absent, -2 cancelled
}

void add_dirs(std::vector<std::string>& dirs, const char* list) {
  std::string all = list;
  size_t start = 0;
  for (;;) {
    size_t colon = all.find(':', start);
    std::string dir = all.substr(start, colon == std::string::npos ? colon : colon - start);
    if (dir.empty()) {  // ncurses: an empty entry stands for the system's places
      for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
        dirs.push_back(d);
    } else {
      dirs.push_back(dir);
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
}

}  // namespace

Fit fit(const char* term) {
  if (!term || !*term || std::strchr(term, '/') || std::strcmp(term, "..") == 0 ||
      std::strlen(term) > 128)
    return Fit::kNoEntry;
  std::vector<std::string> dirs;
  if (const char* own = std::getenv("TERMINFO"); own && *own) dirs.push_back(own);
  if (const char* home = std::getenv("HOME"); home && *home)
    dirs.push_back(std::string(home) + "/.terminfo");
  const char* list = std::getenv("TERMINFO_DIRS");
  add_dirs(dirs, list && *list ? list : "");
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : dirs) {
    for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
      std::string path = dir + "/" + sub + "/" + term;
      if (access(path.c_str(), R_OK) == 0)
        return entry_has_cup(path) ? Fit::kUsable : Fit::kNoCursor;
    }
  }
  return Fit::kNoEntry;
}

std::vector<std::string> serving_entries(const char* term, size_t most) {
  std::vector<std::string> names;
  auto consider = [&](const std::string& name) {
    if (names.size() >= most || name.empty()) return;
    for (const std::string& n : names)
      if (n == name) return;
    if (fit(name.c_str()) == Fit::kUsable) names.push_back(name);
  };
  // A type's name is its family's with variants after dashes
  // (xterm-kitty, tmux-256color): the family serves where the variant is missing.
  std::string name = term ? term : "";
  for (size_t dash; (dash = name.rfind('-')) != std::string::npos;) {
    name.resize(dash);
    consider(name + "-256color");
    consider(name);
  }
  for (const char* common : {"xterm-256color", "xterm", "vt100"}) consider(common);
  return names;
}

}  // namespace terminfo
