// SPDX-License-Identifier: GPL-2.0-or-later
// A signal sent to one process of a running session: the processes it runs
// end with it, and the user's terminal comes back as it was, whichever of
// them goes last.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/start_token.h"
#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using vt::TempTree;
using vt::Tmux;

const std::string kFixture = vt::FixtureProgram();

using vt::Slurp;

struct Proc {
  int ppid;
  char state;
  std::string name;
};

std::map<int, Proc> Processes() {
  std::map<int, Proc> all;
  DIR* d = opendir("/proc");
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    Proc p;
    p.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    rest >> p.state >> p.ppid;
    all[pid] = p;
  }
  closedir(d);
  return all;
}

// Every process below `root`, by pid, with its name.
std::map<int, std::string> Below(int root) {
  auto all = Processes();
  std::map<int, std::string> found;
  std::vector<int> todo = {root};
  while (!todo.empty()) {
    int parent = todo.back();
    todo.pop_back();
    for (const auto& [pid, p] : all)
      if (p.ppid == parent && p.state != 'Z') {
        found[pid] = p.name;
        todo.push_back(pid);
      }
  }
  return found;
}

bool Running(int pid) {
  auto all = Processes();
  auto it = all.find(pid);
  return it != all.end() && it->second.state != 'Z';
}

int Named(const std::map<int, std::string>& procs, const std::string& name) {
  for (const auto& [pid, n] : procs)
    if (n == name) return pid;
  return 0;
}

std::string Names(const std::map<int, std::string>& procs) {
  std::string s;
  for (const auto& [pid, n] : procs) s += n + "(" + std::to_string(pid) + ") ";
  return s;
}

// Whether the colours in force after these cells are the terminal's own.
bool DefaultColours(const std::string& cells) {
  bool fg = true, bg = true;
  for (size_t at = cells.find("\x1b["); at != std::string::npos; at = cells.find("\x1b[", at + 1)) {
    size_t end = cells.find('m', at);
    if (end == std::string::npos) break;
    std::istringstream params(cells.substr(at + 2, end - at - 2));
    std::string p;
    if (end == at + 2) fg = bg = true;
    while (std::getline(params, p, ';')) {
      int n = std::atoi(p.c_str());
      if (n == 0)
        fg = bg = true;
      else if (n == 39)
        fg = true;
      else if (n == 49)
        bg = true;
      else if ((n >= 30 && n <= 38) || (n >= 90 && n <= 97))
        fg = false;
      else if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107))
        bg = false;
    }
  }
  return fg && bg;
}

// vork from a programs directory of the test's own, the fixture standing in
// for the player, in a shell that notes the terminal's modes before and after.
struct Session {
  TempTree tree;
  std::unique_ptr<Tmux> tmux;
  explicit Session(const std::string& player = "sleep:60000") {
    std::string prog = tree.path() + "/prog";
    fs::create_directories(prog);
    for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM"})
      fs::copy_file(vt::DosProgram(p), prog + "/" + p);
    fs::copy_file(kFixture, prog + "/DMP.EXE");
    tree.file("music/A.MOD", "a");
    tree.file("music/VORK.CFG", "C:\\MUSIC\r\n\r\nDMP.EXE\r\n0\r\n");
    std::string script =
        "stty -g > ../before; '" + prog +
        "/VORK.EXE'; echo $? > ../code; stty -g > ../after; echo; echo DONE; exec sleep 600";
    tmux = std::make_unique<Tmux>(
        std::vector<std::string>{"sh", "-c", script}, tree.path() + "/music",
        std::vector<std::string>{"VORK_DRIVES=C=" + tree.path(),
                                 "FIXTURE_LOG=" + tree.path() + "/log", "FIXTURE_DMP=" + player});
  }
  bool InBrowser() { return tmux->WaitFor("A.MOD") && tmux->WaitFor(" of "); }
  bool PlayerRunning() {
    for (int i = 0; i < 1500; ++i) {
      if (Named(Below(tmux->Pid()), "DMP.EXE")) return true;
      usleep(20000);
    }
    return false;
  }
  // The shell's line after vork: the terminal as the user had it.
  void ExpectGivenBack(const std::string& code, const std::map<int, std::string>& session) {
    ASSERT_TRUE(tmux->WaitFor("DONE")) << tmux->Dump();
    EXPECT_EQ(Slurp(tree.path() + "/code"), code + "\n");
    EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before")) << "stty -g";
    EXPECT_TRUE(tmux->CursorVisible());
    for (const auto& row : tmux->ScreenWithColours()) {
      size_t done = row.find("DONE");
      if (done != std::string::npos) {
        EXPECT_TRUE(DefaultColours(row.substr(0, done))) << row;
      }
    }
    for (const auto& [pid, name] : session) EXPECT_FALSE(Running(pid)) << name << " left running";
  }
};

TEST(SignalToOneProcess, TheLauncherTakesTheMenuProgramWithIt) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Session s;
    ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
    auto session = Below(s.tmux->Pid());
    int launcher = Named(session, "VORK.EXE");
    ASSERT_GT(launcher, 0) << Names(session);
    ASSERT_GT(Named(session, "vorkui.exe"), 0) << Names(session);
    kill(launcher, sig);
    s.ExpectGivenBack(std::to_string(128 + sig), session);
  }
}

TEST(SignalToOneProcess, TheInterpreterTakesThePlayerWithIt) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Session s;
    ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
    for (const char* key : {"Down", "Down", "Down", "Enter"}) s.tmux->Send(key);
    ASSERT_TRUE(s.PlayerRunning()) << s.tmux->Dump();
    auto playing = Below(s.tmux->Pid());
    int interpreter = Named(playing, "COMMAND.COM");
    int player = Named(playing, "DMP.EXE");
    ASSERT_GT(interpreter, 0) << Names(playing);
    kill(interpreter, sig);
    // The launcher goes on: the menu program is back, the player gone.
    bool back = false;
    for (int i = 0; i < 1500 && !back; ++i) {
      back = Named(Below(s.tmux->Pid()), "vorkui.exe") != 0;
      if (!back) usleep(20000);
    }
    ASSERT_TRUE(back) << Names(Below(s.tmux->Pid()));
    EXPECT_FALSE(Running(player)) << "the player plays on";
    ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
    s.tmux->Send("Escape");
    s.ExpectGivenBack("0", playing);
  }
}

// The user closes the terminal, or the session is ended with SIGTERM or a
// hang-up: a setting changed in this run is in VORK.CFG, as after a quit.
TEST(SignalToOneProcess, ASettingChangedIsKeptHoweverTheSessionIsEnded) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  const struct {
    const char* what;
    const char* to;  // the process signalled, or none: the terminal is closed
    int sig;
    const char* code;  // the launcher's exit status
  } cases[] = {
      {"the terminal closed", nullptr, 0, nullptr},
      {"SIGTERM to the menu program", "vorkui.exe", SIGTERM, "0"},
      {"SIGHUP to the menu program", "vorkui.exe", SIGHUP, "0"},
      {"SIGTERM to the launcher", "VORK.EXE", SIGTERM, "143"},
      {"SIGHUP to the launcher", "VORK.EXE", SIGHUP, "129"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
    s.tmux->Send("M-a");
    ASSERT_TRUE(s.tmux->WaitFor("Mono mode       [OFF]")) << s.tmux->Dump();
    s.tmux->Send("Enter");
    ASSERT_TRUE(s.tmux->WaitFor("Mono mode       [ON]")) << s.tmux->Dump();
    s.tmux->Send("Escape");
    bool closed = false;
    for (int i = 0; i < 500 && !closed; ++i) {
      closed = s.tmux->Dump().find("Mono mode") == std::string::npos;
      if (!closed) usleep(20000);
    }
    ASSERT_TRUE(closed) << s.tmux->Dump();
    auto session = Below(s.tmux->Pid());
    if (c.to) {
      int pid = Named(session, c.to);
      ASSERT_GT(pid, 0) << Names(session);
      kill(pid, c.sig);
    } else {
      s.tmux->Close();
    }
    const std::string saved = "C:\\MUSIC\r\n -M\r\nDMP.EXE\r\n0\r\n";
    std::string cfg;
    for (int i = 0; i < 500 && cfg != saved; ++i) {
      cfg = Slurp(s.tree.path() + "/music/VORK.CFG");
      if (cfg != saved) usleep(20000);
    }
    EXPECT_EQ(cfg, saved);
    if (c.code) {
      s.ExpectGivenBack(c.code, session);
    } else {
      for (const auto& [pid, name] : session) {
        bool gone = false;
        for (int i = 0; i < 250 && !gone; ++i) {
          gone = !Running(pid);
          if (!gone) usleep(20000);
        }
        EXPECT_TRUE(gone) << name << " left running";
      }
    }
  }
}

// A notice that waits for a key (the save could not be made) does not hold
// up an end from outside: the menu program goes when it is told to.
TEST(SignalToOneProcess, ANoticeWaitingForAKeyDoesNotHoldTheEndUp) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempTree tree;
    tree.file("A.MOD", "a");
    tree.file("VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
    Tmux tmux({vt::DosProgram("vorkui.exe"), StartToken}, tree.path(),
              {"VORK_DRIVES=C=" + tree.path(), "VORK_FAULTS=full:.vork-save-"});
    ASSERT_TRUE(tmux.WaitFor("A.MOD")) << tmux.Dump();
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor("could not be written")) << tmux.Dump();
    int menu = tmux.Pid();
    ASSERT_TRUE(Running(menu));
    kill(menu, sig);
    bool gone = false;
    for (int i = 0; i < 250 && !gone; ++i) {
      gone = !Running(menu);
      if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "still waiting for a key\n" << tmux.Dump();
  }
}

// Nothing can catch SIGKILL: the menu program that comes next must not take
// the raw terminal it left for the user's.
TEST(SignalToOneProcess, AMenuProgramKilledOutrightThenANormalQuit) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Session s;
  ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
  auto first = Below(s.tmux->Pid());
  int menu = Named(first, "vorkui.exe");
  ASSERT_GT(menu, 0) << Names(first);
  kill(menu, SIGKILL);
  int again = 0;
  for (int i = 0; i < 1500 && !again; ++i) {
    int now = Named(Below(s.tmux->Pid()), "vorkui.exe");
    if (now != menu) again = now;
    if (!again) usleep(20000);
  }
  ASSERT_GT(again, 0) << s.tmux->Dump();
  ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
  auto second = Below(s.tmux->Pid());
  s.tmux->Send("Escape");
  s.ExpectGivenBack("0", second);
}

}  // namespace

namespace {

// A terminal that cannot place the cursor, or that terminfo does not know,
// gets one line and nothing else.
TEST(TerminalThatCannot, NoCursorAddressingIsOneLineAndExitOne) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  const std::pair<const char*, const char*> cases[] = {
      {"TERM=dumb", "vork needs a terminal with cursor addressing; TERM is dumb"},
      {"TERM=xterm-nonesuch",
       "vork: no terminfo entry for TERM=xterm-nonesuch; TERM=xterm-256color or TERM=xterm would "
       "serve"},
      {"", "vork needs a terminal with cursor addressing; TERM is not set"}};
  for (const auto& [setting, named] : cases) {
    SCOPED_TRACE(*setting ? setting : "TERM unset");
    TempTree tree;
    std::string script = (*setting ? "export " + std::string(setting) : "unset TERM") +
                         "; stty -g > before; '" + vt::DosProgram("VORK.EXE") +
                         "' 2>&1; echo $? > code; stty -g > after; echo; echo DONE; exec sleep 600";
    Tmux tmux({"sh", "-c", script}, tree.path());
    ASSERT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
    std::string screen = tmux.Dump();
    std::string joined;  // the line as the terminal wrapped it
    for (const std::string& row : tmux.Screen()) joined += row.substr(0, row.find_last_not_of(' ') + 1);
    EXPECT_NE(joined.find(named), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("═"), std::string::npos) << "something was drawn\n" << screen;
    EXPECT_EQ(Slurp(tree.path() + "/code"), "1\n");
    EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before"));
  }
}

}  // namespace

namespace {

// `vork &` from a shell with job control: nothing reaches the terminal until
// the job is brought to the foreground.
TEST(TerminalThatCannot, StartedInTheBackgroundItWaitsForTheForeground) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  TempTree tree;
  tree.file("HERE.MOD", "h");
  tree.file("VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
  Tmux tmux({"bash", "--norc", "--noprofile", "-i"}, tree.path(),
            {"PS1=READY$ ", "VORK_DRIVES=C=" + tree.path()});
  ASSERT_TRUE(tmux.WaitFor("READY$")) << tmux.Dump();
  tmux.Send("stty -g > before; '" + vt::DosProgram("VORK.EXE") + "' &", true);
  tmux.Send("Enter");
  // The job stops when it first reaches for the terminal: on a loaded
  // machine that can take a while, so ask until the shell says so.
  bool stopped = false;
  for (int ask = 0; ask < 60 && !stopped; ++ask) {
    tmux.Send("jobs", true);
    tmux.Send("Enter");
    stopped = tmux.WaitFor("Stopped", 500);
  }
  ASSERT_TRUE(stopped) << tmux.Dump();
  std::string screen = tmux.Dump();
  EXPECT_EQ(screen.find("═"), std::string::npos) << "drawn from the background\n" << screen;
  EXPECT_EQ(screen.find("HERE.MOD"), std::string::npos) << screen;
  tmux.Send("fg", true);
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("HERE.MOD") && tmux.WaitFor(" of ")) << tmux.Dump();
  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("Happy listening")) << tmux.Dump();  // the exit screen
  tmux.Send("stty -g > after; echo DONE", true);
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
  EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before"));
}

}  // namespace

namespace {

// A stack overflow leaves no stack for a handler: the one that gives the
// terminal back runs on a stack of its own.
TEST(SignalToOneProcess, AStackOverflowGivesTheTerminalBack) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  TempTree tree;
  fs::copy_file(kFixture, tree.path() + "/CRASH.EXE");
  std::string script =
      "stty -g > before; ./CRASH.EXE; echo $? > code; stty -g > after; echo; echo DONE; exec "
      "sleep 600";
  Tmux tmux({"sh", "-c", script}, tree.path(),
            {"FIXTURE_CRASH=overflow", "VORK_DRIVES=C=" + tree.path()});
  ASSERT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
  EXPECT_EQ(Slurp(tree.path() + "/code"), std::to_string(128 + SIGSEGV) + "\n");
  EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before")) << "stty -g";
  EXPECT_TRUE(tmux.CursorVisible());
}

}  // namespace

namespace {

// A player that ignores SIGTERM and SIGHUP is killed once the wait for it is
// over, whichever process of the session is ended: it is gone within 5 s,
// and the terminal is the user's again.
TEST(SignalToOneProcess, AChildThatIgnoresTheSignalIsKilledAfterTheWait) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  const struct {
    const char* ended;
    int sig;
  } cases[] = {
      {"VORK.EXE", SIGTERM}, {"VORK.EXE", SIGHUP}, {"VORK.EXE", SIGKILL}, {"COMMAND.COM", SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ended) + " " + strsignal(c.sig));
    Session s("deaf:60000");
    ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
    for (const char* key : {"Down", "Down", "Down", "Enter"}) s.tmux->Send(key);
    ASSERT_TRUE(s.PlayerRunning()) << s.tmux->Dump();
    auto playing = Below(s.tmux->Pid());
    int target = Named(playing, c.ended);
    int player = Named(playing, "DMP.EXE");
    ASSERT_GT(target, 0) << Names(playing);
    kill(target, c.sig);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Running(player) && std::chrono::steady_clock::now() < end) usleep(20000);
    EXPECT_FALSE(Running(player)) << "the player outlived the wait";
    if (Running(player)) kill(player, SIGKILL);
    if (std::string(c.ended) == "VORK.EXE") {
      s.ExpectGivenBack(c.sig == SIGKILL ? std::to_string(128 + SIGKILL) : std::to_string(128 + c.sig),
                        playing);
    } else {
      // The launcher goes on with the menu program.
      ASSERT_TRUE(s.InBrowser()) << s.tmux->Dump();
      s.tmux->Send("Escape");
      s.ExpectGivenBack("0", playing);
    }
  }
}

}  // namespace
