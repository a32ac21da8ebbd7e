// SPDX-License-Identifier: GPL-2.0-or-later
// Outside UTF-8 locales the frames are drawn through the terminal's own
// line-drawing set, as tmux takes it in from each terminal type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/start_token.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

using vt::TempTree;
using vt::Tmux;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// The rows as tmux writes them with attributes, read back: each row's
// characters, and for each whether the line-drawing set was in force (SO
// switches it on, SI off, and a row goes on in the set its last one left).
struct Rows {
  std::vector<std::string> chars, in_set;
};

Rows ReadRows(const std::vector<std::string>& screen) {
  Rows rows;
  bool set = false;
  for (const std::string& line : screen) {
    std::string chars, in_set;
    for (size_t i = 0; i < line.size(); i++) {
      if (line[i] == '\x0e') {
        set = true;
      } else if (line[i] == '\x0f') {
        set = false;
      } else if (line[i] == '\x1b') {
        while (i < line.size() && !(line[i] >= 0x40 && line[i] <= 0x7E && line[i] != '[')) i++;
      } else {
        chars += line[i];
        in_set += set ? 'L' : '.';
      }
    }
    rows.chars.push_back(chars);
    rows.in_set.push_back(in_set);
  }
  return rows;
}

TEST(LinesInTerminal, TheMainWindowsFrameInTheLineDrawingSetUnderTheCLocale) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  for (const char* term : {"xterm", "linux"}) {
    SCOPED_TRACE(term);
    TempTree home;
    home.file("VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
    std::string script =
        "'" + vt::DosProgram("vorkui.exe") + "' " + StartToken + "; echo; echo DONE";
    Tmux tmux({"sh", "-c", script}, home.path(),
              {std::string("TERM=") + term, "LANG=C", "LC_ALL=C"});
    ASSERT_TRUE(tmux.WaitFor(" of ")) << tmux.Dump();  // the date on the status line
    // tmux gives the cells of the line-drawing set as their VT100 letters.
    Rows rows = ReadRows(tmux.ScreenWithColours());
    ASSERT_GE(rows.chars.size(), 25u);
    EXPECT_EQ(rows.chars[1], "l" + Repeat("q", 78) + "k");
    EXPECT_EQ(rows.in_set[1], Repeat("L", 80));
    EXPECT_EQ(rows.chars[23], "m" + Repeat("q", 78) + "j");
    EXPECT_EQ(rows.in_set[23], Repeat("L", 80));
    EXPECT_EQ(rows.chars[2].substr(0, 6), "x[C:\\]");
    EXPECT_EQ(rows.in_set[2].substr(0, 6), "L.....") << "the names in the normal set";
    EXPECT_EQ(rows.in_set[2].back(), 'L');
    tmux.Send("Escape");
    EXPECT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
  }
}

}  // namespace
