// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-Z from a shell with job control: the shell's "Stopped" line comes
// below the screen of whichever program has the terminal, never inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modgen.h"
#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using vt::Tmux;

// A module that plays for a while, so that the player is still there.
std::string LongModule() {
  modgen::Song song;
  song.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  modgen::Pattern& p = song.AddPattern();
  for (int row = 0; row < modgen::kRows; row += 8) p.at(row, 0) = {modgen::Note(2, 0), 1, 0, 0};
  song.orders = {0, 0, 0, 0};
  std::vector<uint8_t> bytes = modgen::WriteMod(song);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Suspend, CtrlZLeavesTheCursorBelowTheScreen) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  const struct {
    const char* where;
    std::vector<std::string> keys;  // from the browser to there
    const char* shows;              // what is on the screen there
    const char* stays;              // a line of it still there after the shell's two
  } cases[] = {
      {"in the browser", {}, " of ", "A.MOD"},
      {"in the player", {"Down", "Down", "Down", "Enter"}, "DMP  Module Player", "n/p next/prev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    vt::TempTree tree;
    std::string prog = tree.path() + "/prog";
    fs::create_directories(prog);
    for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM", "DMP.EXE"})
      fs::copy_file(vt::DosProgram(p), prog + "/" + p);
    tree.file("music/A.MOD", LongModule());
    tree.file("music/VORK.CFG", "C:\\MUSIC\r\n\r\nDMP.EXE\r\n0\r\n");
    Tmux tmux({"bash", "--norc", "--noprofile", "-i"}, tree.path() + "/music",
              {"PS1=READY$ ", "VORK_DRIVES=C=" + tree.path(), "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(tmux.WaitFor("READY$")) << tmux.Dump();
    tmux.Send("'" + prog + "/VORK.EXE'", true);
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitFor("A.MOD") && tmux.WaitFor(" of ")) << tmux.Dump();
    for (const auto& key : c.keys) tmux.Send(key);
    ASSERT_TRUE(tmux.WaitFor(c.shows)) << tmux.Dump();
    tmux.Send("C-z");
    ASSERT_TRUE(tmux.WaitFor("Stopped")) << tmux.Dump();
    ASSERT_TRUE(tmux.WaitFor("READY$")) << tmux.Dump();
    // The shell has written its lines where the cursor was left: on the
    // last row, scrolling the screen above it up, so that every row but
    // the shell's own still shows the program's frame.
    std::vector<std::string> screen = tmux.Screen();
    ASSERT_GE(screen.size(), 25u) << tmux.Dump();
    int stopped = -1;
    for (int row = 0; row < 25; ++row)
      if (screen[static_cast<size_t>(row)].find("Stopped") != std::string::npos) stopped = row;
    EXPECT_GE(stopped, 22) << tmux.Dump();
    EXPECT_NE(tmux.Dump().find(c.stays), std::string::npos) << "the screen above is gone\n"
                                                            << tmux.Dump();
    EXPECT_EQ(tmux.CursorRow(), 24) << tmux.Dump();
    tmux.Send("fg", true);
    tmux.Send("Enter");
    ASSERT_TRUE(tmux.WaitFor(c.shows)) << tmux.Dump();
    if (!c.keys.empty()) {
      tmux.Send("Escape");  // back to the browser
      ASSERT_TRUE(tmux.WaitFor("Advanced Options") && tmux.WaitFor("A.MOD")) << tmux.Dump();
    }
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor("Happy listening")) << tmux.Dump();
  }
}

}  // namespace
