// SPDX-License-Identifier: GPL-2.0-or-later
// vork's own command line in a real terminal and into a pipe: the answers,
// the refusals and their exit statuses, without a byte of screen control
// and with the terminal's modes as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace {

const std::string kVork = std::string(VORK_BINARY_DIR) + "/vork";

struct Answer {
  std::string output;  // what reached the terminal
  std::string piped;   // what reached standard output, when that is a pipe
  int status = -1;
  bool modes_kept = false;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs vork with args on a fresh pseudo-terminal as its controlling
// terminal (standard output a pipe, with `piped`) and reads everything it
// writes until it ends.
Answer RunOnTerminal(const std::vector<std::string>& args, bool piped = false,
                     const std::string& cwd = "") {
  Answer answer;
  int out_pipe[2] = {-1, -1};
  if (piped && pipe(out_pipe) != 0) return answer;
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return answer;
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(piped ? out_pipe[1] : slave, 1);
    dup2(slave, 2);
    if (piped) {
      close(out_pipe[0]);
      close(out_pipe[1]);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    close(master);
    if (slave > 2) close(slave);
    std::vector<std::string> all{kVork};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("TERM", "xterm-256color", 1);
    execv(kVork.c_str(), argv.data());
    _exit(127);
  }
  if (piped) close(out_pipe[1]);
  // Generous: a loaded machine running the sanitizer build is slow; an
  // answer that ends returns at once.
  for (int waited = 0; waited < 30000;) {
    pollfd p[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
    int ready = poll(p, piped ? 2 : 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (piped && (p[1].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n > 0) answer.piped.append(buf, static_cast<size_t>(n));
      if (n == 0) {
        close(out_pipe[0]);
        out_pipe[0] = -1;
        piped = false;
      }
      if (!(p[0].revents & POLLIN)) continue;
    }
    if (ready == 0) {
      waited += 100;
      int status;
      pid_t done;
      while ((done = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (done == pid) {
        answer.status = status;
        break;
      }
      continue;
    }
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.output.append(buf, static_cast<size_t>(n));
  }
  if (answer.status == -1) {
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  termios after{};
  tcgetattr(slave, &after);
  answer.modes_kept = SameModes(before, after);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  close(master);
  close(slave);
  return answer;
}

// Text lines only: the terminal turns each line feed into CR LF; anything
// else below a blank (an escape above all) is screen control.
std::string ControlBytes(const std::string& s) {
  std::string found;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) continue;
    if (c < 0x20 || c == 0x7F) found += "\\x" + std::to_string(c) + " ";
  }
  return found;
}

TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> says;  // each must appear in the answer
    bool exact;                     // the answer is says[0] and nothing else
  } cases[] = {
      {{"--version"}, {"vork " VORK_VERSION "\r\n"}, true},
      {{"--version", "--help"}, {"vork " VORK_VERSION "\r\n"}, true},
      {{"--help"},
       {"Usage: vork", "module", "Space", "Backspace", "Enter", "Esc", "VORK_DRIVES",
        "VORK_PROGRAMS", "VORK.CFG", "man vork"},
       false},
      {{"--help", "--version"}, {"Usage: vork"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Answer a = RunOnTerminal(c.args);
    ASSERT_TRUE(WIFEXITED(a.status)) << "status " << a.status << ", output:\n" << a.output;
    EXPECT_EQ(WEXITSTATUS(a.status), 0);
    EXPECT_TRUE(a.modes_kept) << "the terminal's modes changed";
    EXPECT_EQ(ControlBytes(a.output), "");
    if (c.exact) {
      EXPECT_EQ(a.output, c.says[0]);
    } else {
      for (const auto& s : c.says) EXPECT_NE(a.output.find(s), std::string::npos) << s;
      EXPECT_EQ(a.output.rfind("Usage: vork", 0), 0u) << a.output;
    }
  }
}

// Refusals and answers into a pipe: one line each, the exit status saying
// which, and nothing on the pipe but the answer itself.
TEST(CommandLine, RefusalsAndPipesGetOneLineAndAStatus) {
  vt::TempTree tree;
  tree.file("FILE.MOD", "x");
  tree.dir("mods");
  struct Case {
    std::vector<std::string> args;
    bool piped;
    int code;
    std::string on_terminal;  // exactly, line ends as the terminal makes them
    std::string on_pipe;      // the start of it; empty: nothing at all
  } cases[] = {
      {{"-V"}, true, 0, "", "vork " VORK_VERSION "\n"},
      {{"-h"}, true, 0, "", "Usage: vork [DIR]\n"},
      {{"--help", "mods"}, true, 0, "", "Usage: vork [DIR]\n"},
      {{"--bogus"}, false, 2, "vork: unknown option '--bogus' (see vork --help)\r\n", ""},
      {{"--bogus"}, true, 2, "vork: unknown option '--bogus' (see vork --help)\r\n", ""},
      {{"-x", "mods"}, false, 2, "vork: unknown option '-x' (see vork --help)\r\n", ""},
      {{"FILE.MOD"}, false, 1, "vork: 'FILE.MOD': not a directory\r\n", ""},
      {{"gone"}, false, 1, "vork: 'gone': No such file or directory\r\n", ""},
      {{}, true, 1, "vork: standard output is not a terminal\r\n", ""},
      {{"mods"}, true, 1, "vork: standard output is not a terminal\r\n", ""},
  };
  for (const auto& c : cases) {
    std::string named;
    for (const auto& a : c.args) named += a + " ";
    SCOPED_TRACE(named + (c.piped ? "| cat" : ""));
    Answer a = RunOnTerminal(c.args, c.piped, tree.path());
    ASSERT_TRUE(WIFEXITED(a.status)) << "status " << a.status << ", output:\n" << a.output;
    EXPECT_EQ(WEXITSTATUS(a.status), c.code);
    EXPECT_TRUE(a.modes_kept) << "the terminal's modes changed";
    EXPECT_EQ(a.output, c.on_terminal);
    EXPECT_EQ(ControlBytes(a.piped), "");
    if (c.on_pipe.empty())
      EXPECT_EQ(a.piped, "");
    else
      EXPECT_EQ(a.piped.rfind(c.on_pipe, 0), 0u) << a.piped;
  }
  // Refused before anything of the session is made: nothing is written
  // where it would have started.
  EXPECT_FALSE(tree.exists("mods/VORK.CFG"));
  EXPECT_FALSE(tree.exists("VORK.CFG"));
}

}  // namespace
