// SPDX-License-Identifier: GPL-2.0-or-later
// The running program: its PSP (command tail, FCBs, program path), the
// environment, EXEC of a child, its exit status, the end of the program,
// date and time, and the signals that stand for Ctrl-C and crashes.
//
// A child of ours learns its PSP from VORK_PSP, which carries its own pid so
// that a foreign program in between cannot pass on a stale one.
#include "platform/process.h"

#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/dos/fs.h"
#include "platform/host.h"
#include "platform/pc_internal.h"
#include "platform/rtl.h"
#include "platform/session.h"

extern char** environ;

namespace {

uint8_t g_tail[128] = {0, '\r'};
uint8_t g_fcb1[37];
uint8_t g_fcb2[37];
std::string g_program_path;
uint16_t g_child_status = 0;
backend::Backend* g_backend = nullptr;  // for the signal handlers
volatile std::sig_atomic_t g_running_child = 0;  // the child EXEC waits for

// While a parent waits for its child it runs almost none of its code. The
// code's pages are let go (they stay in the page cache, clean and shared);
// those around what the wait runs come straight back, the rest of the
// libraries' do not. What the wait runs (EXEC and this) lies together in a
// section of its own, so that it takes few pages, and each page of the
// program is kept a mapping of its own, so that the kernel's fault-around
// brings back the pages touched and not the 64 KB around each; the calls
// the wait makes go through the GOT, never the PLT's page (see
// CMakeLists.txt).
#define WAIT_CODE __attribute__((section("vork_wait"), noinline))

WAIT_CODE int release_code(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  bool file = name[0] == '\0' || name[0] == '/';  // the program or a library; not the vDSO
  if (!file) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    for (; d->d_tag != DT_NULL; ++d)  // code patched at load time is written code
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return 0;
  }
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const bool program = name[0] == '\0';
  // Only segments that are never written (code and read-only data):
  // dropping a written page would bring back the file's bytes in its place.
  // The headers lie in the first of them, so the ranges are taken first.
  uintptr_t ranges[16][2];
  int count = 0;
  for (int i = 0; i < info->dlpi_phnum && count < 16; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
    ranges[count][0] = (info->dlpi_addr + ph.p_vaddr) & ~(page - 1);
    ranges[count][1] = (info->dlpi_addr + ph.p_vaddr + ph.p_memsz + page - 1) & ~(page - 1);
    ++count;
  }
  for (int i = 0; i < count; ++i) {
    // The program's pages are nobody else's: each is made a mapping of its
    // own (neighbours differ in their read-ahead advice), so that a page the
    // wait touches brings back that page alone. The libraries' are shared.
    if (program)
      for (uintptr_t p = ranges[i][0]; p < ranges[i][1]; p += page)
        madvise(reinterpret_cast<void*>(p), page, (p / page) % 2 ? MADV_RANDOM : MADV_NORMAL);
    madvise(reinterpret_cast<void*>(ranges[i][0]), ranges[i][1] - ranges[i][0], MADV_DONTNEED);
  }
  return 0;
}

WAIT_CODE uintptr_t address_below_here() {
  volatile char here = 0;
  return reinterpret_cast<uintptr_t>(&here);
}

// The stack below the wait was used by what ran before it and is dead: its
// pages go too (they come back as zeros when used again). The stack's
// mapping is read from /proc/self/maps, without the heap.
WAIT_CODE void release_stack() {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[2048];
  size_t held = 0;
  uintptr_t low = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf + held, sizeof buf - 1 - held);
    if (n <= 0) break;
    held += static_cast<size_t>(n);
    buf[held] = '\0';
    char* line = buf;
    for (char* end; (end = std::strchr(line, '\n')) != nullptr; line = end + 1) {
      *end = '\0';
      if (std::strstr(line, "[stack]")) low = std::strtoull(line, nullptr, 16);
    }
    held = static_cast<size_t>(buf + held - line);
    std::memmove(buf, line, held);
    if (held == sizeof buf - 1) held = 0;  // a line that long names no stack
  }
  ::close(fd);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Two pages below the deepest frame of the wait so far, madvise's included.
  uintptr_t high = (address_below_here() & ~(page - 1)) - 2 * page;
  if (low != 0 && low < high) madvise(reinterpret_cast<void*>(low), high - low, MADV_DONTNEED);
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// DOS fills the two FCBs of a new program from the first two words of its tail.
void parse_fcbs(const uint8_t* tail, uint8_t* fcb1, uint8_t* fcb2) {
  uint8_t* fcbs[2] = {fcb1, fcb2};
  for (uint8_t* f : fcbs) {
    std::memset(f, 0, 37);
    std::memset(f + 1, ' ', 11);
  }
  int count = tail[0];
  const uint8_t* p = tail + 1;
  const uint8_t* end = p + count;
  for (uint8_t* f : fcbs) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p >= end) return;
    if (p + 1 < end && p[1] == ':') {
      f[0] = static_cast<uint8_t>(upper(static_cast<char>(*p)) - 'A' + 1);
      p += 2;
    }
    int n = 0;
    while (p < end && *p != ' ' && *p != '\t' && *p != '.') {
      if (n < 8) f[1 + n++] = static_cast<uint8_t>(upper(static_cast<char>(*p)));
      ++p;
    }
    if (p < end && *p == '.') {
      ++p;
      n = 0;
      while (p < end && *p != ' ' && *p != '\t') {
        if (n < 3) f[9 + n++] = static_cast<uint8_t>(upper(static_cast<char>(*p)));
        ++p;
      }
    }
  }
}

std::string hex(const uint8_t* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

bool unhex(const std::string& s, uint8_t* out, size_t n) {
  if (s.size() != n * 2) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned v;
    if (std::sscanf(s.c_str() + 2 * i, "%2X", &v) != 1) return false;
    out[i] = static_cast<uint8_t>(v);
  }
  return true;
}

// VORK_PSP=<pid, 10 digits>:<tail 128 bytes>:<fcb1>:<fcb2>:<program path>, hex.
bool take_psp_from_parent() {
  const char* v = std::getenv("VORK_PSP");
  if (!v) return false;
  std::string s = v;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = s.find(':', start);
    parts.push_back(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() != 5) return false;
  if (std::strtol(parts[0].c_str(), nullptr, 10) != getpid()) return false;
  uint8_t path[256] = {};
  size_t path_len = parts[4].size() / 2;
  if (path_len > 255) return false;
  if (!unhex(parts[1], g_tail, 128) || !unhex(parts[2], g_fcb1, 37) ||
      !unhex(parts[3], g_fcb2, 37) || !unhex(parts[4], path, path_len))
    return false;
  if (g_tail[0] > 126) g_tail[0] = 126;
  g_tail[1 + g_tail[0]] = '\r';
  g_program_path.assign(reinterpret_cast<char*>(path), path_len);
  return true;
}

void take_psp_from_argv(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > 126) tail.resize(126);
  g_tail[0] = static_cast<uint8_t>(tail.size());
  std::memcpy(g_tail + 1, tail.data(), tail.size());
  g_tail[1 + tail.size()] = '\r';
  parse_fcbs(g_tail, g_fcb1, g_fcb2);
  // Started from a host shell, a program lives in the programs' directory
  // as DOS sees it (which may be the user's own, holding links).
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string name = "PROGRAM.EXE";
  if (n > 0) {
    exe[n] = '\0';
    name = std::strrchr(exe, '/') + 1;
  }
  const char* programs = session::get().dos.programs_dos_dir;
  if (*programs) g_program_path = std::string(programs) + (programs[std::strlen(programs) - 1] == '\\' ? "" : "\\") + name;
  else if (n > 0) g_program_path = host::to_dos(exe);
  if (g_program_path.empty()) g_program_path = "C:\\" + name;
  for (char& c : g_program_path) c = upper(c);
}

void on_interrupt(int) { pc::internal::signal_break(); }

// The processes below `pid` as the kernel lists them, appended to `out`.
// Async-signal-safe: a signal handler calls it.
int add_descendants(pid_t pid, pid_t* out, int count, int capacity) {
  char path[64] = "/proc/";
  char digits[12];
  int n = 0;
  for (pid_t v = pid; v > 0 && n < 11; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  size_t at = 6;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = n - 1; i >= 0; --i) path[at++] = digits[i];
    const char* part = pass == 0 ? "/task/" : "/children";
    for (const char* c = part; *c; ++c) path[at++] = *c;
  }
  path[at] = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return count;
  char buf[512];
  ssize_t len = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  pid_t value = 0;
  for (ssize_t i = 0; i <= len; ++i) {
    if (i < len && buf[i] >= '0' && buf[i] <= '9') {
      value = value * 10 + (buf[i] - '0');
    } else if (value > 0 && count < capacity) {
      out[count++] = value;
      count = add_descendants(value, out, count, capacity);
      value = 0;
    }
  }
  return count;
}

// A program that ends takes the one it runs with it, as DOS's programs end
// together; the child's own handlers give the terminal back, one that will
// not end is made to, and so is whatever it still runs: the child's own
// wait for those may not be over yet.
void end_child(int sig) {
  pid_t child = static_cast<pid_t>(g_running_child);
  if (child <= 0) return;
  kill(child, sig == SIGHUP ? SIGHUP : SIGTERM);
  for (int i = 0; i < 300; ++i) {
    pid_t r = waitpid(child, nullptr, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR)) return;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  pid_t below[32];
  int count = add_descendants(child, below, 0, 32);
  kill(child, SIGKILL);
  for (int i = 0; i < count; ++i) kill(below[i], SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void on_fatal(int sig) {
  end_child(sig);
  if (g_backend) g_backend->emergency_restore();
  session::give_back_terminal();
  std::signal(sig, SIG_DFL);
  raise(sig);
}

// An end from outside (SIGTERM; SIGHUP, the terminal closed): a program
// that keeps something on its normal end is only told, and ends from its
// next key wait; any other ends at once.
void (*g_outside_end_proc)() = nullptr;
volatile std::sig_atomic_t g_outside_end_wanted = 0;  // a procedure is set
volatile std::sig_atomic_t g_outside_end = 0;         // 1 asked for, 2 taken
volatile std::sig_atomic_t g_outside_end_signal = 0;

void on_outside_end(int sig) {
  if (!g_outside_end_wanted) {
    on_fatal(sig);
    return;
  }
  if (g_outside_end == 0) {
    g_outside_end_signal = sig;
    g_outside_end = 1;
  }
}

// A stack overflow leaves no stack for the handler: it gets one of its own.
alignas(16) char g_signal_stack[64 * 1024];

void install_signals() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = g_signal_stack;
    ours.ss_size = sizeof g_signal_stack;
    sigaltstack(&ours, nullptr);
  }
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);  // no SA_RESTART: a wait must notice it
  sa.sa_handler = on_outside_end;
  sa.sa_flags = SA_ONSTACK;
  for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = on_fatal;
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int sig : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

// Whether the host lets the user start the file, by its mode bits as
// execve() weighs them.
bool may_execute(const struct stat& st) {
  if (geteuid() == 0) return (st.st_mode & 0111) != 0;
  if (st.st_uid == geteuid()) return (st.st_mode & S_IXUSR) != 0;
  if (st.st_gid == getegid() || group_member(st.st_gid)) return (st.st_mode & S_IXGRP) != 0;
  return (st.st_mode & S_IXOTH) != 0;
}

std::vector<std::string> split_tail(const uint8_t* tail) {
  std::vector<std::string> words;
  std::string word;
  for (int i = 0; i < tail[0]; ++i) {
    char c = static_cast<char>(tail[1 + i]);
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

namespace process {

void start(int argc, char** argv) {
  session::State& s = session::get();
  g_backend = &backend::get();
  install_signals();
  if (!take_psp_from_parent()) take_psp_from_argv(argc, argv);
  unsetenv("VORK_PSP");
  s.dos.last_started_pid = static_cast<int32_t>(getpid());
}

int param_count() { return static_cast<int>(split_tail(g_tail).size()); }

void set_outside_end_proc(void (*proc)()) {
  g_outside_end_proc = proc;
  g_outside_end_wanted = proc != nullptr;
  // Asked for and not yet taken: with no one left to take it, now.
  if (!proc && g_outside_end == 1) on_fatal(g_outside_end_signal);
}

void take_outside_end() {
  if (g_outside_end != 1 || !g_outside_end_proc) return;
  g_outside_end = 2;
  g_outside_end_proc();
}

bool outside_end_noted() {
  return g_outside_end != 0;
}

std::string param(int index) {
  if (index == 0) return g_program_path;
  auto words = split_tail(g_tail);
  if (index < 0 || index > static_cast<int>(words.size())) return {};
  return words[index - 1];
}

}  // namespace process

namespace pc::internal {
void default_break_action() { rtl::halt(255); }
}  // namespace pc::internal

namespace dos {

const char* program_path() { return g_program_path.c_str(); }
const uint8_t* command_tail() { return g_tail; }
const uint8_t* fcb1() { return g_fcb1; }
const uint8_t* fcb2() { return g_fcb2; }
const char* environment() { return session::get().dos.environment; }

WAIT_CODE Error exec(const char* path, const ExecParams& params) {
  std::string host_path;
  Error e = host::resolve(path, host_path);
  if (e) return e == kPathNotFound ? kPathNotFound : kFileNotFound;
  // Nobody else's file runs with the user's rights, and what runs is the
  // file that was checked: it is started from the descriptor, never looked
  // up again by name.
  host::Control verdict;
  int program = host::open_to_run(host_path, verdict);
  if (program < 0)
    return verdict == host::Control::kMissing || verdict == host::Control::kNotAFile
               ? kFileNotFound
               : kAccessDenied;
  struct stat st;
  if (fstat(program, &st) != 0 || !may_execute(st)) {
    ::close(program);
    return kBadFormat;
  }
  // A script's interpreter reads it through /dev/fd, so its descriptor
  // must outlive the exec; a binary's need not.
  char magic[2] = {};
  bool script = pread(program, magic, 2, 0) == 2 && magic[0] == '#' && magic[1] == '!';

  uint8_t tail[128] = {};
  int count = params.tail ? params.tail[0] : 0;
  if (count > 126) count = 126;
  tail[0] = static_cast<uint8_t>(count);
  if (count) std::memcpy(tail + 1, params.tail + 1, static_cast<size_t>(count));
  tail[1 + count] = '\r';
  uint8_t f1[37] = {}, f2[37] = {};
  if (params.fcb1) std::memcpy(f1, params.fcb1, 37);
  if (params.fcb2) std::memcpy(f2, params.fcb2, 37);
  // The program's path as DOS keeps it: its directory and the name it was
  // started by (a link in the programs' directory stays a link there).
  std::string parent = host_path.substr(0, host_path.rfind('/'));
  std::string dos_path = host::to_dos(parent.empty() ? "/" : parent);
  std::string dos_name = path;
  size_t cut = dos_name.find_last_of("\\:");
  if (cut != std::string::npos) dos_name = dos_name.substr(cut + 1);
  if (dos_path.empty()) dos_path = host::to_dos(host_path);
  else dos_path += (dos_path.back() == '\\' ? "" : "\\") + dos_name;
  for (char& c : dos_path) c = upper(c);
  if (dos_path.size() > 255) dos_path.resize(255);

  // Everything the child needs is made before fork; the child only writes
  // its pid into the reserved digits.
  std::string psp = "VORK_PSP=0000000000:" + hex(tail, 128) + ":" + hex(f1, 37) + ":" +
                    hex(f2, 37) + ":" +
                    hex(reinterpret_cast<const uint8_t*>(dos_path.data()), dos_path.size());
  std::vector<std::string> env_strings;
  for (char** v = environ; *v; ++v) {
    if (std::strncmp(*v, "VORK_PSP=", 9) == 0 || std::strncmp(*v, "VORK_SESSION=", 13) == 0)
      continue;
    env_strings.push_back(*v);
  }
  env_strings.push_back(session::join_variable());
  env_strings.push_back(psp);
  std::vector<char*> envp;
  for (auto& v : env_strings) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* pid_digits = envp[envp.size() - 2] + 9;

  std::vector<std::string> args = split_tail(tail);
  args.insert(args.begin(), host_path);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string cwd = host::current_dir();

  // The child tells over this pipe why it could not become the program; a
  // successful execve closes it, and the parent reads nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    ::close(program);
    return dosfs::from_errno(errno, kFileNotFound);
  }

  session::State& s = session::get();
  // The parent only waits: what it keeps of directory tables and free heap
  // goes back, so that the child has the memory.
  dosfs::forget_all_dirs();
  pc::internal::present(backend::Reason::kExec);
  backend::get().before_exec();
  s.dos.last_started_pid = 0;
  pid_t parent_pid = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    ::close(program);
    ::close(report[0]);
    ::close(report[1]);
    backend::get().after_exec();
    return kInsufficientMemory;
  }
  if (pid == 0) {
    // A parent killed outright (SIGKILL, the OOM killer) runs no handler: the
    // kernel tells the child instead.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent_pid) _exit(127);
    pid_t me = getpid();
    for (int i = 9; i >= 0; --i) {
      pid_digits[i] = static_cast<char>('0' + me % 10);
      me /= 10;
    }
    signal(SIGINT, SIG_DFL);
    Error failed;
    if (chdir(cwd.c_str()) != 0) {
      failed = dosfs::from_errno(errno, kPathNotFound);
    } else {
      if (script) fcntl(program, F_SETFD, 0);
      fexecve(program, argv.data(), envp.data());
      if (errno == ENOEXEC || errno == ELIBBAD || errno == EACCES)
        failed = kBadFormat;
      else if (errno == E2BIG)
        failed = kBadEnvironment;
      else
        failed = dosfs::from_errno(errno, kFileNotFound);
    }
    while (::write(report[1], &failed, sizeof failed) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  g_running_child = pid;
  ::close(program);
  ::close(report[1]);
  Error failed = kOk;
  ssize_t got;
  while ((got = ::read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failed) && failed != kOk) {
    // Nothing started, so nothing had the screen and no status is left.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_running_child = 0;
    backend::get().after_exec();
    return failed;
  }
  // While the child runs the parent needs none of what it built for it.
  std::vector<std::string>().swap(env_strings);
  std::vector<std::string>().swap(args);
  std::vector<char*>().swap(envp);
  std::vector<char*>().swap(argv);
  std::string().swap(cwd);
  std::string().swap(psp);
  malloc_trim(0);
  release_stack();
  dl_iterate_phdr(release_code, nullptr);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
    // Ctrl-C reached us too: DOS would call INT 23h.
    if (pc::take_break()) {
      pc::IntRegs regs;
      pc::internal::call_vector(0x23, regs);
    }
  }
  g_running_child = 0;
  // A child that died unrestored (SIGKILL, a crash) left the terminal raw.
  session::give_back_terminal();
  backend::get().after_exec();
  if (s.dos.last_started_pid != pid) s.hw.shown_valid = false;  // a foreign program had the screen
  if (WIFEXITED(status))
    g_child_status = static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  else if (WIFSIGNALED(status))
    g_child_status = WTERMSIG(status) == SIGINT ? 0x0100 : 0x0200;
  else
    g_child_status = 0;
  return kOk;
}

uint16_t child_status() {
  uint16_t status = g_child_status;
  g_child_status = 0;
  return status;
}

Error resize_memory(uint16_t) { return kOk; }  // nothing to give back on the host
bool get_break_check() { return session::get().dos.break_check; }
void set_break_check(bool on) { session::get().dos.break_check = on; }

void terminate(uint8_t code) {
  // Tells a waiting parent that the screen was ours to the end.
  session::get().dos.last_started_pid = static_cast<int32_t>(getpid());
  pc::internal::present(backend::Reason::kExit);
  backend::get().shutdown(code);
  if (session::is_first()) session::end();
  _exit(code);
}

Date get_date() {
  time_t t = static_cast<time_t>(backend::get().wall_clock_s());
  std::tm tm{};
  gmtime_r(&t, &tm);
  return Date{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
              static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

Time get_time() {
  time_t t = static_cast<time_t>(backend::get().wall_clock_s());
  std::tm tm{};
  gmtime_r(&t, &tm);
  return Time{static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
              static_cast<uint8_t>(tm.tm_sec), 0};
}

}  // namespace dos
