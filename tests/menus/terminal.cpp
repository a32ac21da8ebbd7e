// SPDX-License-Identifier: GPL-2.0-or-later
// The menus in a real terminal: the keys as the terminal sends them, the
// screen as the user sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/start_token.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

using vt::TempTree;
using vt::Tmux;

// One screen line as code points, so that columns count as cells.
std::u32string Cells(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and the mask below keeps its payload bits. For E2
    // 95 94 that is 3 bytes and payload 2, which the loop extends to 0x2554, the corner ╔. A
    // sequence cut off by the end of the line stops early.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < utf8.size(); k++) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out += cp;
    i += n;
  }
  while (out.size() < 80) out += U' ';
  // Padded to at least 80 cells, so tests can index fixed columns even when the terminal gives a
  // shorter line.
  return out;
}

struct Terminal {
  TempTree home;
  // Declared after home, so it is destroyed first, while its working directory still exists.
  std::unique_ptr<Tmux> tmux;
  Terminal() {
    home.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n0\r\n");
    // The shell outlives the program and writes its exit status to the file "code" in the home
    // directory, where the test reads it.
    std::string script =
        "'" + vt::DosProgram("vorkui.exe") + "' " + StartToken + "; echo $? > code";
    tmux = std::make_unique<Tmux>(std::vector<std::string>{"sh", "-c", script}, home.path(),
                                  std::vector<std::string>{"VORK_DISPLAY=terminal"});
  }
  std::u32string At(int row) {
    auto screen = tmux->Screen();
    // A row the terminal did not return reads as blanks instead of indexing past the end.
    return row < static_cast<int>(screen.size()) ? Cells(screen[row]) : std::u32string(80, U' ');
  }
  // Polls until `shows` holds for the screen, for at most five seconds.
  bool WaitUntil(const std::function<bool()>& shows) {
    for (int i = 0; i < 400; i++) {  // 20 s: a loaded machine is slow, a pass returns early
      if (shows()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool Corners(int x1, int y1, int x2) {
    std::u32string top = At(y1);
    // The right corner matters for the File menu, whose left corner stands where the main window
    // has one too.
    return top[x1] == U'╔' && top[x2] == U'╗';
  }
};

TEST(MenusInTerminal, AltLettersOpenTheThreeMenusAndF1TheHelp) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Terminal t;
  // Keys go out only once the menu bar is on the screen.
  ASSERT_TRUE(t.tmux->WaitFor("Advanced Options")) << t.tmux->Dump();
  struct Case {
    const char* keys;
    int x1, x2;  // the menu window's top corners on row 1
    const char* title;
  };
  const Case cases[] = {
      {"M-f", 0, 20, "File"}, {"M-o", 8, 60, "Options"}, {"M-a", 17, 59, "Advanced Options"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.tmux->Send(c.keys);
    EXPECT_TRUE(t.WaitUntil([&] { return t.Corners(c.x1, 1, c.x2); })) << t.tmux->Dump();
    t.tmux->Send("Escape");
    // Also asks for the frame line beside the corner, so a blank or half-drawn screen does not
    // pass as a closed menu.
    EXPECT_TRUE(t.WaitUntil([&] { return t.At(1)[c.x1 + 1] == U'═' && !t.Corners(c.x1, 1, c.x2); }))
        << t.tmux->Dump();
  }
  t.tmux->Send("M-f");
  ASSERT_TRUE(t.tmux->WaitFor("Change directory")) << t.tmux->Dump();
  EXPECT_EQ(t.At(2).substr(2, 10), U"About VORK");
  EXPECT_EQ(t.At(5).substr(2, 17), U"Exeunt --   Alt-X");
  // Left from the first menu wraps to the last, and Right wraps back. Each key waits for the
  // screen of the one before, since the terminal updates with a delay.
  t.tmux->Send("Left");
  EXPECT_TRUE(t.WaitUntil([&] { return t.Corners(17, 1, 59); })) << "Left in File: Advanced";
  t.tmux->Send("Right");
  EXPECT_TRUE(t.WaitUntil([&] { return t.Corners(0, 1, 20); })) << "Right in Advanced: File";
  t.tmux->Send("Escape");
  EXPECT_TRUE(t.WaitUntil([&] { return !t.Corners(0, 1, 20); }));

  t.tmux->Send("F1");
  ASSERT_TRUE(t.tmux->WaitFor("- H E L P -")) << t.tmux->Dump();
  EXPECT_EQ(t.At(6).substr(34, 11), U"- H E L P -");
  EXPECT_EQ(t.At(7).substr(19, 20), U"ALT -    (F)ile menu");
  EXPECT_EQ(t.At(18).substr(19, 42), U"-Arrow Keys/PgUp/PgDn... do as they should");
  // Down serves as an arbitrary key that closes the help.
  t.tmux->Send("Down");
  EXPECT_TRUE(t.WaitUntil([&] { return t.At(6).find(U"H E L P") == std::u32string::npos; }));
  t.tmux->Send("M-x");
  // Waits for the exit before reading "code", which the shell writes after the program has ended.
  EXPECT_NE(t.tmux->WaitExit(), -1);
  EXPECT_EQ(t.home.read("code"), "1\n");
}

}  // namespace
