// SPDX-License-Identifier: GPL-2.0-or-later
// Host names in a real terminal: the DOS names keep the letters code page
// 437 has, and a key shows the highlighted entry's own host name on the
// main window's bottom line, and hides it again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/start_token.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

using vt::TempTree;
using vt::Tmux;

// The bottom frame line between its corners.
std::string BottomLine(Tmux& tmux) {
  std::string row = tmux.Screen()[23];
  const std::string corner = "╚";
  return row.substr(corner.size(), row.rfind("╝") - corner.size());
}

std::string Edge(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "═";
  return s;
}

bool WaitForBottomLine(Tmux& tmux, const std::string& want) {
  for (int i = 0; i < 200; i++) {
    if (BottomLine(tmux) == want) return true;
    usleep(50 * 1000);
  }
  return false;
}

TEST(NamesInTerminal, F3ShowsAndHidesTheHostNameOfTheHighlightedEntry) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  TempTree home;
  home.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n0\r\n");
  home.file("music/Long File Name.mod");
  home.file(
      "music/B\xc3\xa4\xc3\xb1"
      "d.mod");
  std::string script = "'" + vt::DosProgram("vorkui.exe") + "' " + StartToken + "; echo; echo DONE";
  Tmux tmux({"sh", "-c", script}, home.path(), {"VORK_DRIVES=C=" + home.path() + "/music"});
  ASSERT_TRUE(tmux.WaitFor("LON~EE5Y.MOD")) << tmux.Dump();
  ASSERT_TRUE(tmux.WaitFor("BÄÑD.MOD")) << tmux.Dump();
  EXPECT_EQ(BottomLine(tmux), Edge(78)) << "off until asked for";

  // The list: the drives, then BÄÑD.MOD and LON~EE5Y.MOD.
  tmux.Send("End");
  tmux.Send("F3");
  std::string name = " Long File Name.mod ";
  int left = (80 - static_cast<int>(name.size())) / 2 - 1;
  int right = 78 - left - static_cast<int>(name.size());
  EXPECT_TRUE(WaitForBottomLine(tmux, Edge(left) + name + Edge(right))) << tmux.Dump();

  tmux.Send("Up");
  EXPECT_TRUE(WaitForBottomLine(tmux, Edge(34) + " Bäñd.mod " + Edge(34))) << tmux.Dump();

  tmux.Send("F3");
  EXPECT_TRUE(WaitForBottomLine(tmux, Edge(78))) << tmux.Dump();
  tmux.Send("Escape");
  EXPECT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
}

}  // namespace
