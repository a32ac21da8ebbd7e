// SPDX-License-Identifier: GPL-2.0-or-later
// The launcher while its programs run: resident memory beside a `sleep`
// measured in the same run, and the two waits a user feels in the cycle,
// from Enter to the player's start and from the player's end to the
// browser's next frame, in a real pseudo-terminal with the real programs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

// Each benchmark here builds a scratch directory of programs, starts the launcher in it and learns
// how far it has come by polling the log that the fixture program writes there. The memory
// benchmarks then read /proc/PID/smaps_rollup, which must happen after the log line appears and
// before the fixture ends. The timing benchmark sets the fixture's own stamps against NowNs
// readings and against the arrival times that Terminal keeps for the screen output. Results leave
// as counters; the targets are labels and nothing enforces them.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Stamps from the fixture's files are subtracted from these readings, so both must count
// nanoseconds on the same clock.
long long NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

struct Tree {
  std::string path;
  Tree() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char t[] = "/tmp/vork-bench-XXXXXX";
    path = mkdtemp(t);
  }
  ~Tree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Makes the parent directories first and throws if `from` cannot be copied. The copy keeps the
  // file's permissions, so a program stays executable.
  void Copy(const std::string& from, const std::string& rel) const {
    fs::create_directories(fs::path(path + "/" + rel).parent_path());
    fs::copy_file(from, path + "/" + rel, fs::copy_options::overwrite_existing);
  }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(path + "/" + rel, std::ios::binary) << bytes;
  }
  // A file that does not exist reads as an empty string, which lets WaitForLine poll the log
  // before anything has written it.
  std::string Read(const std::string& rel) const {
    std::ifstream in(path + "/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

std::string Dos(const char* name) {
  return std::string(VORK_DOS_DIR) + "/" + name;
}

// The returned pointers point into `storage`, which must outlive them and stay unchanged. Entries
// the caller put there come first; inherited VORK_ and FIXTURE_ variables are dropped so that the
// caller's settings alone count.
std::vector<char*> Environment(std::vector<std::string>& storage) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VORK_", 5) != 0 && std::strncmp(*e, "FIXTURE_", 8) != 0)
      storage.push_back(*e);
  // Pointers are taken in a second pass, because a push_back that reallocates `storage` would
  // leave earlier ones dangling.
  for (auto& s : storage) env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

// Rss and Pss in kB from /proc/PID/smaps_rollup.
bool Memory(pid_t pid, long& rss, long& pss) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value;
  rss = pss = -1;
  // Reads one word at a time. After a matched number the next word is its unit, which matches no
  // key, so the rest of that line is dropped like any other line.
  while (in >> key) {
    if (key == "Rss:" && in >> value)
      rss = value;
    else if (key == "Pss:" && in >> value)
      pss = value;
    else
      in.ignore(1 << 20, '\n');
  }
  return rss >= 0 && pss >= 0;
}

// Rereads the whole log in each round and counts the lines that begin with `prefix`. The timeout
// counts rounds of at least 1 ms, so the real limit is somewhat longer than timeout_ms.
bool WaitForLine(const Tree& tree, const std::string& prefix, int count, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    std::istringstream in(tree.Read("log"));
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) seen += line.rfind(prefix, 0) == 0;
    if (seen >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void LauncherMemoryWhileAChildRuns(benchmark::State& state) {
  long rss = 0, pss = 0, sleep_rss = 0, sleep_pss = 0;
  for (auto _ : state) {
    Tree tree;
    tree.Copy(Dos("VORK.EXE"), "prog/VORK.EXE");
    tree.Copy(FIXTURE_PROGRAM, "prog/vorkui.exe");
    fs::create_directories(tree.path + "/home");
    std::vector<std::string> storage = {"VORK_DISPLAY=headless", "VORK_DRIVES=C=" + tree.path,
                                        "FIXTURE_LOG=" + tree.path + "/log",
                                        "FIXTURE_VORKUI=sleep:400"};
    auto env = Environment(storage);
    std::string program = tree.path + "/prog/VORK.EXE";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child changes directory during the spawn, so home must already exist by then.
    posix_spawn_file_actions_addchdir_np(&actions, (tree.path + "/home").c_str());
    pid_t launcher;
    if (posix_spawn(&launcher, program.c_str(), &actions, nullptr, argv, env.data()) != 0) {
      state.SkipWithError("cannot start the launcher");
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    bool running = WaitForLine(tree, "VORKUI.EXE ", 1, 5000);
    // The fixture's log line proves that the launcher has started its child, so this reading shows
    // the launcher while it waits.
    bool measured = running && Memory(launcher, rss, pss);

    char sleep_path[] = "/bin/sleep", arg[] = "5";
    char* sleep_argv[] = {sleep_path, arg, nullptr};
    pid_t sleeper;
    posix_spawn(&sleeper, sleep_path, nullptr, nullptr, sleep_argv, environ);
    // Gives sleep time to load and come to rest; it would run for 5 s, so it is still there to be
    // measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool measured_sleep = Memory(sleeper, sleep_rss, sleep_pss);
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    // Both processes are reaped before the failure check, so neither return path leaves one behind
    // or removes the tree under a running launcher.
    waitpid(launcher, nullptr, 0);
    if (!measured || !measured_sleep) {
      state.SkipWithError("could not read smaps_rollup while the child ran");
      return;
    }
  }
  state.counters["launcher_rss_kB"] = static_cast<double>(rss);
  state.counters["launcher_pss_kB"] = static_cast<double>(pss);
  state.counters["sleep_rss_kB"] = static_cast<double>(sleep_rss);
  state.counters["sleep_pss_kB"] = static_cast<double>(sleep_pss);
  state.counters["pss_ratio"] = sleep_pss ? static_cast<double>(pss) / sleep_pss : 0;
  state.SetLabel("target: pss_ratio <= 1.5");
}
BENCHMARK(LauncherMemoryWhileAChildRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

// The terminal side of one vork session in a pseudo-terminal of 80 x 25.
struct Terminal {
  int master = -1;
  pid_t pid = -1;
  std::string output;               // everything read so far
  std::vector<long long> arrivals;  // when each byte of `output` was read
  // The -1 defaults mean not started, so a Terminal that never got a child neither kills nor
  // closes anything.
  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
  // Reads for up to ms; answers whether anything came.
  bool Pump(int ms) {
    pollfd p{master, POLLIN, 0};
    bool got = false;
    // Waits up to ms for the first block only; ms then drops to 0, so the loop takes what is
    // already queued and returns. A hang-up also wakes poll, and the failed read is what ends the
    // loop then.
    while (poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      long long now = NowNs();
      output.append(buf, static_cast<size_t>(n));
      // One entry per byte keeps `arrivals` the same length as `output`, so an offset found in the
      // text is also the index of its time.
      arrivals.insert(arrivals.end(), static_cast<size_t>(n), now);
      got = true;
      ms = 0;
    }
    return got;
  }
  // Reads until nothing comes for quiet_ms (or limit_ms in all).
  void Settle(int quiet_ms, int limit_ms) {
    // The limit is checked between calls of Pump, so the whole wait can run past it by about
    // quiet_ms.
    long long end = NowNs() + limit_ms * 1000000LL;
    while (NowNs() < end && Pump(quiet_ms)) {
    }
  }
  void Send(const char* bytes) {
    if (write(master, bytes, std::strlen(bytes)) < 0) perror("write");
  }
};

// The launcher of the tree's PROG directory in a terminal of 80 x 25, the
// tree's root its drive C:, the fixture logging into the tree.
void StartLauncher(Terminal& t, const Tree& tree,
                   std::initializer_list<std::pair<const char*, std::string>> env) {
  winsize ws{25, 80, 0, 0};
  t.pid = forkpty(&t.master, nullptr, nullptr, &ws);
  // The parent returns here, also when the fork failed; everything below runs in the child, which
  // must leave through execl or _exit and never return into the benchmark.
  if (t.pid != 0) return;
  if (chdir(tree.path.c_str()) != 0) _exit(127);
  setenv("TERM", "xterm-256color", 1);
  setenv("VORK_DRIVES", ("C=" + tree.path).c_str(), 1);
  setenv("FIXTURE_LOG", (tree.path + "/log").c_str(), 1);
  // Applied after the fixed settings, so a caller's value replaces one of the same name.
  for (const auto& [name, value] : env) setenv(name, value.c_str(), 1);
  unsetenv("VORK_DISPLAY");
  std::string program = tree.path + "/PROG/VORK.EXE";
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Takes the digits after the marker: " t=[1234]" gives 1234. A line without the marker gives 0,
// which callers treat as missing.
long long Stamp(const std::string& line) {
  size_t at = line.find(" t=[");
  return at == std::string::npos ? 0 : std::atoll(line.c_str() + at + 4);
}

void EnterToPlayerAndBackToTheBrowser(benchmark::State& state) {
  double enter_ms = 0, back_ms = 0;
  int done = 0;
  for (auto _ : state) {
    Tree tree;
    for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM"})
      tree.Copy(Dos(p), std::string("PROG/") + p);
    tree.Copy(FIXTURE_PROGRAM, "PROG/DMP.EXE");
    tree.Write("A.MOD", "not played: the player is a stand-in");
    tree.Write("VORK.CFG", "\\\r\n -X\r\nDMP.EXE\r\n0\r\n");

    // Declared after the tree and so destroyed before it: the launcher is killed before its
    // directory is removed.
    Terminal t;
    StartLauncher(t, tree, {{"FIXTURE_ENDS", tree.path + "/ends"}});
    t.Settle(300, 5000);  // the browser, [C:\] highlighted, A.MOD next
    t.Send("\x1b[B");
    t.Settle(100, 2000);
    size_t before = t.output.size();
    // Taken before the key is written. The other end of this interval is the fixture's own stamp,
    // so the polling in WaitForLine adds nothing to it.
    long long enter = NowNs();
    t.Send("\r");
    if (!WaitForLine(tree, "DMP.EXE ", 1, 5000)) {
      state.SkipWithError("the player did not start");
      return;
    }
    t.Settle(300, 5000);
    std::string log = tree.Read("log"), ends = tree.Read("ends");
    long long started = Stamp(log.substr(log.find("DMP.EXE ")));
    // substr would throw on npos, so a missing line becomes 0 and is caught by the check below.
    size_t end_line = ends.find("DMP.EXE ");
    long long ended = end_line == std::string::npos ? 0 : Stamp(ends.substr(end_line));
    // The browser's frame is the first run of bytes after the player's end
    // that shows the list again.
    long long frame = 0;
    // Starts at the output's length before Enter and skips bytes read before the player's end, so
    // the list drawn earlier cannot match.
    size_t from = before;
    while (from < t.output.size() && t.arrivals[from] < ended) ++from;
    size_t found = t.output.find("A.MOD", from);
    // The name has five characters, so found + 4 is its last byte: the time at which the whole
    // name had arrived.
    if (found != std::string::npos) frame = t.arrivals[found + 4];
    t.Send("\x1b");
    t.Settle(200, 3000);
    if (!started || !ended || !frame) {
      state.SkipWithError("no browser frame after the player");
      return;
    }
    enter_ms += (started - enter) / 1e6;
    back_ms += (frame - ended) / 1e6;
    ++done;
  }
  // Averages over the completed cycles. The benchmark's own time column also includes the set-up
  // and the quiet waits, so the counters are the figures to read.
  state.counters["enter_to_player_ms"] = enter_ms / done;
  state.counters["player_to_browser_ms"] = back_ms / done;
  state.SetLabel("target: each under 100 ms");
}
BENCHMARK(EnterToPlayerAndBackToTheBrowser)->Iterations(5)->Unit(benchmark::kMillisecond);

// Private_Clean + Private_Dirty in kB from /proc/PID/smaps_rollup: what the
// process holds that no other shares.
long PrivateKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value, total = 0;
  bool seen = false;
  while (in >> key) {
    // Adds the two fields: 120 kB clean and 80 kB dirty give 200.
    if ((key == "Private_Clean:" || key == "Private_Dirty:") && in >> value) {
      total += value;
      seen = true;
    } else {
      in.ignore(1 << 20, '\n');
    }
  }
  // -1 sets an unreadable file apart from a true total of 0.
  return seen ? total : -1;
}

pid_t ChildOf(pid_t parent) {
  // Lists the children started by the parent's main thread, whose thread id equals the process id;
  // the first one is taken. With none, the result is not positive.
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                   "/children");
  pid_t child = -1;
  in >> child;
  return child;
}

// While the player plays, in a real terminal: the launcher and the
// interpreter that waits for the player to end, beside a `sleep`.
void LauncherAndInterpreterWhileThePlayerRuns(benchmark::State& state) {
  long launcher = 0, interpreter = 0, sleeper_kb = 0;
  for (auto _ : state) {
    Tree tree;
    for (const char* p : {"VORK.EXE", "COMMAND.COM"}) tree.Copy(Dos(p), std::string("PROG/") + p);
    tree.Copy(FIXTURE_PROGRAM, "PROG/vorkui.exe");
    tree.Copy(FIXTURE_PROGRAM, "PROG/DMP.EXE");
    Terminal t;
    StartLauncher(t, tree,
                  {{"FIXTURE_VORKUI", "play-own,1"},
                   {"FIXTURE_BATCH", "@echo off|DMP.EXE @VORKTMP.TMP"},
                   {"FIXTURE_DMP", "sleep:1500"}});
    if (!WaitForLine(tree, "DMP.EXE ", 1, 5000)) {
      state.SkipWithError("the player did not start");
      return;
    }
    t.Settle(300, 1000);  // the wait has settled: no code runs now but the waits'
    // execl keeps the process id, so t.pid is the launcher itself and its first child is taken as
    // the interpreter.
    pid_t shell = ChildOf(t.pid);
    launcher = PrivateKb(t.pid);
    interpreter = shell > 0 ? PrivateKb(shell) : -1;

    char sleep_path[] = "/bin/sleep", arg[] = "5";
    char* sleep_argv[] = {sleep_path, arg, nullptr};
    pid_t sleeper;
    posix_spawn(&sleeper, sleep_path, nullptr, nullptr, sleep_argv, environ);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sleeper_kb = PrivateKb(sleeper);
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    t.Settle(200, 5000);
    // Refusing a sleeper figure of 0 also protects the division below.
    if (launcher < 0 || interpreter < 0 || sleeper_kb <= 0) {
      state.SkipWithError("could not read smaps_rollup while the player ran");
      return;
    }
  }
  state.counters["launcher_private_kB"] = static_cast<double>(launcher);
  state.counters["interpreter_private_kB"] = static_cast<double>(interpreter);
  state.counters["sleep_private_kB"] = static_cast<double>(sleeper_kb);
  // Both waiting processes are set against one sleep: 300 kB and 250 kB over 200 kB give 2.75.
  state.counters["private_ratio"] = static_cast<double>(launcher + interpreter) / sleeper_kb;
  state.SetLabel("target: private_ratio <= 3");
}
BENCHMARK(LauncherAndInterpreterWhileThePlayerRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
