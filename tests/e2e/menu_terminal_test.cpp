// SPDX-License-Identifier: GPL-2.0-or-later
// The menu program in a real terminal: what a user sees, and the terminal
// given back whole however the program ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/start_token.h"
#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

using vt::TempTree;
using vt::Tmux;

using vt::Slurp;

// A shell in the window notes the terminal settings, runs the menu program
// and notes them again with its exit code.
struct Session {
  TempTree home;
  std::unique_ptr<Tmux> tmux;
  Session() {
    home.file("VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
    std::string script = "stty -g > before; '" + vt::DosProgram("vorkui.exe") + "' " + StartToken +
                         "; echo $? > code; stty -g > after; echo; echo DONE";
    tmux = std::make_unique<Tmux>(std::vector<std::string>{"sh", "-c", script}, home.path());
  }
  int ProgramPid() {
    std::string cmd = "pgrep -x -P " + std::to_string(tmux->Pid()) + " vorkui.exe";
    FILE* p = popen(cmd.c_str(), "r");
    int pid = 0;
    if (p) {
      if (fscanf(p, "%d", &pid) != 1) pid = 0;
      pclose(p);
    }
    return pid;
  }
  void ExpectRestored(const std::string& code) {
    ASSERT_TRUE(tmux->WaitFor("DONE")) << tmux->Dump();
    EXPECT_EQ(Slurp(home.path() + "/code"), code + "\n");
    EXPECT_EQ(Slurp(home.path() + "/after"), Slurp(home.path() + "/before"));
  }
};

TEST(MenuInTerminal, ShowsTheMainWindowAndTheClockOverTheDesktop) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Session s;
  ASSERT_TRUE(s.tmux->WaitFor(" of ")) << s.tmux->Dump();  // the date: "22nd of December"
  auto screen = s.tmux->Screen();
  ASSERT_GE(screen.size(), 25u);
  EXPECT_EQ(screen[1].substr(0, 3), "╔");
  EXPECT_NE(screen[1].find("╗"), std::string::npos);
  EXPECT_EQ(screen[23].substr(0, 3), "╚");
  EXPECT_NE(screen[24].find("VORK"), std::string::npos);
  EXPECT_NE(screen[24].find(":"), std::string::npos) << "the clock";
  // White on blue, the frame's double lines as CP437 draws them.
  auto colours = s.tmux->ScreenWithColours();
  EXPECT_EQ(colours[1].rfind("\x1b[97m\x1b[44m╔═", 0), 0u) << colours[1];
  // The clock in blue on the light grey the desktop left on the bottom line.
  EXPECT_NE(colours[24].find("\x1b[34m"), std::string::npos) << colours[24];
  EXPECT_NE(colours[24].find("\x1b[47m"), std::string::npos) << colours[24];
  s.tmux->Send("Escape");
  s.ExpectRestored("1");
}

TEST(MenuInTerminal, TheTerminalIsRestoredHoweverTheProgramEnds) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  const struct {
    const char* how;
    int signal;
    const char* code;
  } cases[] = {{"Ctrl-C", 0, "255"},
               {"SIGTERM, which ends it as a quit does", SIGTERM, "1"},
               {"SIGSEGV", SIGSEGV, "139"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Session s;
    ASSERT_TRUE(s.tmux->WaitFor("╚")) << s.tmux->Dump();
    if (c.signal == 0) {
      s.tmux->Send("C-c");
    } else {
      int pid = s.ProgramPid();
      ASSERT_GT(pid, 0);
      kill(pid, c.signal);
    }
    s.ExpectRestored(c.code);
  }
}

}  // namespace
