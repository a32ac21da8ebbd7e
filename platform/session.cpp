#include "platform/session.h"

#include <sys/mman.h>
#include <unistd.h>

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
  std::memset(s, 0, sizeof(State));
  s->magic = kMagic;
  s->size = sizeof(State);
  init_hardware(s->hw);
  s->dos.break_check = true;
  g_state = s;
  g_fd = fd;
  g_first = true;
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
