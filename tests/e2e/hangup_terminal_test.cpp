// SPDX-License-Identifier: GPL-2.0-or-later
// Started with no controlling terminal (setsid, su user -c vork), VORK gets
// no SIGHUP when the terminal it draws on goes: it still ends, and every
// process it started with it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The live processes of session `sid`, by pid, with their names.
std::map<int, std::string> InSession(int sid) {
  std::map<int, std::string> found;
  DIR* d = opendir("/proc");
  if (!d) return found;
  while (dirent* e = readdir(d)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string stat = vt::Slurp("/proc/" + std::to_string(pid) + "/stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0, pgrp = 0, session = 0;
    rest >> state >> ppid >> pgrp >> session;
    if (session == sid && state != 'Z') found[pid] = stat.substr(open + 1, close - open - 1);
  }
  closedir(d);
  return found;
}

std::string Names(const std::map<int, std::string>& procs) {
  std::string s;
  for (const auto& [pid, n] : procs) s += n + "(" + std::to_string(pid) + ") ";
  return s;
}

bool Has(const std::map<int, std::string>& procs, const std::string& name) {
  for (const auto& [pid, n] : procs)
    if (n == name) return true;
  return false;
}

// vork in a session of its own on a pseudo-terminal that is not its
// controlling terminal.
struct DetachedRun {
  vt::TempTree tree;
  int master = -1;
  pid_t pid = -1;
  std::string output;

  DetachedRun() {
    std::string prog = tree.path() + "/prog";
    fs::create_directories(prog);
    for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM", "DMP.EXE"})
      fs::copy_file(vt::DosProgram(p), prog + "/" + p);
    tree.file("music/A.MOD", "a");
    tree.file("music/VORK.CFG", "C:\\MUSIC\r\n\r\nDMP.EXE\r\n0\r\n");
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    std::string launcher = prog + "/VORK.EXE";
    std::vector<std::string> env = {"TERM=xterm-256color", "VORK_DRIVES=C=" + tree.path(),
                                    "PATH=/usr/bin:/bin", "HOME=" + tree.path(),
                                    // No sound: the player shows its notice and waits for a key.
                                    "SDL_AUDIODRIVER=no-such-driver"};
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string cwd = tree.path() + "/music";
    pid = fork();
    if (pid == 0) {
      setsid();  // and no TIOCSCTTY: the terminal is not the session's
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      close(master);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      char* argv[] = {launcher.data(), nullptr};
      execve(launcher.c_str(), argv, envp.data());
      _exit(127);
    }
    close(slave);
  }

  ~DetachedRun() {
    if (master >= 0) close(master);
    if (pid > 0) {
      for (const auto& [p, name] : InSession(pid)) kill(p, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Reads what vork writes until `text` has come; false after 20 s.
  bool WaitFor(const std::string& text) {
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
      if (output.find(text) != std::string::npos) return true;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) output.append(buf, static_cast<size_t>(n));
      if (n <= 0) return false;
    }
    return false;
  }

  void Type(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
  }

  bool Running(const std::string& name) {
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end; usleep(20000))
      if (Has(InSession(pid), name)) return true;
    return false;
  }
};

TEST(TerminalGone, WithoutAControllingTerminalTheSessionEndsWithIt) {
  const struct {
    const char* where;
    std::string keys;     // typed in the browser
    const char* running;  // the program that has the terminal when it goes
  } cases[] = {
      {"in the browser", "", "vorkui.exe"},
      {"in the player", "\x1b[B\x1b[B\x1b[B\r", "DMP.EXE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    DetachedRun run;
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.WaitFor("A.MOD") && run.WaitFor(" of ")) << run.output;
    run.Type(c.keys);
    ASSERT_TRUE(run.Running(c.running)) << Names(InSession(run.pid));
    // The user closes the terminal window.
    auto closed = Clock::now();
    close(run.master);
    run.master = -1;
    std::map<int, std::string> left = InSession(run.pid);
    while (!left.empty() && Clock::now() - closed < std::chrono::seconds(2)) {
      usleep(20000);
      left = InSession(run.pid);
    }
    EXPECT_TRUE(left.empty()) << "still running 2 s after the terminal went: " << Names(left);
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, WNOHANG), run.pid) << "vork did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
    run.pid = -1;
  }
}

}  // namespace
