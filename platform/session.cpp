// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/session.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/drives.h"
#include "platform/environment.h"

namespace session {
namespace {

constexpr uint32_t kMagic = 0x564F524B;  // "VORK"

State* g_state = nullptr;
bool g_first = false;
int g_fd = -1;
char g_join[32];

void init_hardware(Hardware& hw) {
  for (auto& cell : hw.page) cell = 0x0720;
  hw.cursor_col = 0;
  hw.cursor_row = 0;
  hw.cursor_start = 6;
  hw.cursor_end = 7;
  hw.page_mode = false;
  hw.shown_valid = false;
}

State* map_fd(int fd) {
  void* p = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<State*>(p);
}

bool join_existing() {
  const char* v = std::getenv("VORK_SESSION");
  if (!v || !*v) return false;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  if (*end != '\0' || fd < 0) return false;
  State* s = map_fd(static_cast<int>(fd));
  if (!s) return false;
  if (s->magic != kMagic || s->size != sizeof(State)) {
    munmap(s, sizeof(State));
    return false;
  }
  g_state = s;
  g_fd = static_cast<int>(fd);
  return true;
}

// The programs' directory is where the menu program writes the play list and
// the batch file. An installation the user cannot write to gets a private
// directory of the user's own, holding links to the installed programs, so
// that every user can play from anywhere and no user sees another's list.
constexpr const char* kPrograms[] = {"VORK.EXE", "vorkui.exe", "COMMAND.COM", "DMP.EXE"};

bool private_dir_ok(const std::string& dir) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (mkdir(dir.c_str(), 0700) != 0) return false;
    if (lstat(dir.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
}

// The private directory this process made under a name of its own; it goes
// when the session ends.
std::string g_fresh_dir;

std::string fresh_private_dir(const std::string& parent) {
  std::string name = parent + "/vork-" + std::to_string(geteuid()) + "-XXXXXX";
  if (!mkdtemp(name.data())) return {};
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 07777) != 0700) {
    rmdir(name.c_str());
    return {};
  }
  g_fresh_dir = name;
  return name;
}

// The predictable names first; when someone else has taken them, or they are
// not the user's alone, one of a name no one can foresee.
std::string private_programs_dir() {
  std::string run;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v == '/') run = v;
  if (!run.empty() && private_dir_ok(run + "/vork")) return run + "/vork";
  const char* tmp_env = std::getenv("TMPDIR");
  const std::string tmp = tmp_env && *tmp_env == '/' ? tmp_env : "/tmp";
  std::string tmp_name = tmp + "/vork-" + std::to_string(geteuid());
  if (private_dir_ok(tmp_name)) return tmp_name;
  std::string dir;
  if (!run.empty()) dir = fresh_private_dir(run);
  if (dir.empty()) dir = fresh_private_dir(tmp);
  return dir;
}

// Links to the programs in `dir` so that they can be run from `base`.
void link_programs(const std::string& base, const std::string& dir) {
  for (const char* name : kPrograms) {
    std::string link = base + "/" + name, target = dir + "/" + name;
    struct stat st;
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) continue;  // a program of its own
    char old[PATH_MAX];
    ssize_t len = readlink(link.c_str(), old, sizeof old - 1);
    if (len > 0 && std::string(old, static_cast<size_t>(len)) == target) continue;
    unlink(link.c_str());
    if (symlink(target.c_str(), link.c_str()) != 0) return;
  }
}

void choose_programs_dir(State& s) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = '\0';
  std::string dir(exe, std::string(exe).rfind('/'));
  if (dir.empty()) dir = "/";
  struct stat st;
  bool own = stat(dir.c_str(), &st) == 0 && st.st_uid == geteuid() && access(dir.c_str(), W_OK) == 0;
  // VORK_PROGRAMS names another directory for the play list and the batch file.
  const char* chosen = std::getenv("VORK_PROGRAMS");
  if (chosen && *chosen == '/') {
    link_programs(chosen, dir);
    dir = chosen;
  } else if (!own) {
    // Never the shared installation: the play list cannot be written there,
    // and a browser that cannot play is no use.
    std::string base = private_programs_dir();
    if (base.empty()) {
      std::fprintf(stderr, "vork: cannot make a private directory for the play list (%s)\n",
                   std::strerror(errno));
      _exit(1);
    }
    link_programs(base, dir);
    dir = base;
  }
  if (dir.size() < sizeof s.dos.programs_host_dir)  // never cut into another directory
    std::memcpy(s.dos.programs_host_dir, dir.c_str(), dir.size() + 1);
}

void create_new() {
  int fd = memfd_create("vork-session", 0);  // inherited by the session's children
  if (fd < 0 || ftruncate(fd, sizeof(State)) != 0) {
    std::fprintf(stderr, "vork: cannot set up the DOS session: %s\n", std::strerror(errno));
    _exit(1);
  }
  State* s = map_fd(fd);
  if (!s) {
    std::fprintf(stderr, "vork: cannot map the DOS session: %s\n", std::strerror(errno));
    _exit(1);
  }
  // A new memfd reads as zeros: the state starts zeroed without touching
  // (and so without paying for) the pages nobody uses.
  s->magic = kMagic;
  s->size = sizeof(State);
  init_hardware(s->hw);
  s->dos.break_check = true;
  g_state = s;
  g_fd = fd;
  g_first = true;
  choose_programs_dir(*s);
  dos_init_drives(*s);
  build_dos_environment(*s);
}

}  // namespace

State& get() {
  if (!g_state) {
    if (!join_existing()) create_new();
    std::snprintf(g_join, sizeof g_join, "VORK_SESSION=%d", g_fd);
  }
  return *g_state;
}

void end() {
  if (g_fresh_dir.empty()) return;
  if (DIR* d = opendir(g_fresh_dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
  }
  rmdir(g_fresh_dir.c_str());
  g_fresh_dir.clear();
}

State* existing() { return g_state; }

bool is_first() {
  get();
  return g_first;
}

const char* join_variable() {
  get();
  return g_join;
}

void reset_for_tests() {
  if (g_state) munmap(g_state, sizeof(State));
  if (g_fd >= 0) close(g_fd);
  g_state = nullptr;
  g_fd = -1;
  unsetenv("VORK_SESSION");
  get();
}

}  // namespace session
